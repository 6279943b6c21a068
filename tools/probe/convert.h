// Drawings in and out for the probe: readers by input extension and writers
// by output extension, so that `vmprobe convert` and the commands that read a
// drawing share them. Each file kind registers itself from its own source
// file (VM_PROBE_READER / VM_PROBE_WRITER); extensions are compared in lower
// case with their dot (".json", ".png").
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tools/probe/probe.h"

namespace vm {
class Document;
}

namespace vm::clip {
struct Unpacked;
}

namespace vm::probe {

// Reads a drawing; throws a UserError for a bad file.
using DocReader = std::function<std::unique_ptr<Document>(const std::string& path)>;
// Writes a drawing and answers what it wrote (one JSON line for the caller).
// Non-const: the PDF writer re-scales the dimensions while it paints a sheet.
using DocWriter = std::function<Json(Document& doc, const std::string& path, Args& args)>;

bool register_reader(std::string ext, DocReader read);
bool register_writer(std::string ext, DocWriter write);

// The extension of a path in lower case with its dot; empty when none.
std::string extension_of(const std::string& path);

// The drawing of a file: by a reader registered for its extension, else
// through the import dispatch (every drawing format); "-": JSON on stdin.
// A UsageError when no reader takes it.
std::unique_ptr<Document> read_document(const std::string& path);
// The writer of an output path's extension, or null.
const DocWriter* find_writer(const std::string& path);

// Clipboard JSON pasted into an empty drawing as the canvas pastes it (layers,
// links, dimension scale), at the source position or moved so that the
// clip's base point lies at the origin.
std::unique_ptr<Document> document_from_clip(const std::string& text, bool at_source);
// The same paste into a given (empty) drawing, which keeps its layers and style.
void paste(Document& doc, const clip::Unpacked& u, bool at_source);

// A drawing from JSON in either form (drawing_json.cpp): the form of
// `vmprobe import --json`, read as the drawing it describes, or clipboard
// JSON, pasted at its source position. Anything else is refused with the
// clipboard's message.
std::unique_ptr<Document> document_from_json_text(const std::string& text);
// Clipboard JSON of the text: itself, or for a drawing in the import form
// the copy of all its entities.
std::string clip_text_of(const std::string& text);

// The release code of a DXF version given as a release code, label or DXF
// version code ("2013", "AC1027" -> "R2013"); anything else as given (the
// writer refuses it with its message).
std::string dxf_release_code(const std::string& v);

// The renderer's plain PNG of `vmprobe render` (its options: --size, --view,
// --bg, pens, --font, --mono, --fast, --no-aa).
Json render_png(const Document& doc, const std::string& out, Args& a);

}  // namespace vm::probe

#define VM_PROBE_READER(ext, fn) \
    static const bool VM_PROBE_CONCAT(vm_probe_reader_, __COUNTER__) = ::vm::probe::register_reader(ext, fn)
#define VM_PROBE_WRITER(ext, fn) \
    static const bool VM_PROBE_CONCAT(vm_probe_writer_, __COUNTER__) = ::vm::probe::register_writer(ext, fn)
