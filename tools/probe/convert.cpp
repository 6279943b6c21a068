/*
 * Keeps two tables from file extension to reader and writer, filled by registration, and picks
 * from them by a path's ending. A path with no registered reader goes to the import dispatch,
 * while one with no writer yields null. Clipboard content becomes a drawing through paste, which
 * both callers with text and callers with a drawing of their own can use.
 */
#include "tools/probe/convert.h"

#include <fstream>
#include <map>

#include "core/edit/clip.h"
#include "core/model/document.h"
#include "fileio/import_dispatch.h"

namespace vm::probe {

namespace {

// The map is made on the first call, so registrations run by static initialisers of other source
// files find it ready whatever their order.
std::map<std::string, DocReader>& readers() {
    static std::map<std::string, DocReader> r;
    return r;
}

std::map<std::string, DocWriter>& writers() {
    static std::map<std::string, DocWriter> w;
    return w;
}

// JSON, in the import form or the clipboard's, is the drawing form every
// build can read.
VM_PROBE_READER(".json", [](const std::string& path) { return document_from_json_text(read_input(path)); });


}  // namespace

bool register_reader(std::string ext, DocReader read) {
    // A second registration for the same extension replaces the first.
    readers()[std::move(ext)] = std::move(read);
    return true;
}

bool register_writer(std::string ext, DocWriter write) {
    writers()[std::move(ext)] = std::move(write);
    return true;
}

std::string extension_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder name: "a.b/c" has its dot at 1 and its
    // slash at 3, so the answer is empty.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

std::unique_ptr<Document> read_document(const std::string& path) {
    if (path == "-") return document_from_json_text(read_input(path));
    const std::string ext = extension_of(path);
    auto it = readers().find(ext);
    // Drawing files of every format come through the program's own dispatch.
    if (it == readers().end()) return import_dispatch::import_any(path).doc;
    return it->second(path);
}

const DocWriter* find_writer(const std::string& path) {
    auto it = writers().find(extension_of(path));
    return it == writers().end() ? nullptr : &it->second;
}

std::unique_ptr<Document> document_from_clip(const std::string& text, bool at_source) {
    auto doc = std::make_unique<Document>();
    paste(*doc, clip::unpack(text), at_source);
    return doc;
}

// Layers come before the entities, and links are remapped once the pasted entities are known. The
// drawing is notified once, at the end.
void paste(Document& doc, const clip::Unpacked& u, bool at_source) {
    clip::ensure_layers(doc, u);
    std::vector<EntityPtr> pasted;
    if (at_source) {
        for (const EntityPtr& e : u.ents) pasted.push_back(e->clone());
    } else {
        pasted = clip::to_local(u);
    }
    for (const EntityPtr& e : pasted) doc.add(e);
    clip::remap_links(pasted, clip::paste_remap(u, pasted));
    clip::apply_scale(doc, u, true);
    doc.notify();
}

}  // namespace vm::probe
