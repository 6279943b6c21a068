/*
 * Picks the reader for a drawing by the lower-cased extension of its path and brings the readers'
 * different results into one Imported of document and report. An installed reader is tried first,
 * then the built-in extension lists, and DXF last. Installed readers sit in one map behind a
 * mutex. The questions about a path, such as is_openable, use the same ext_of but don't look at
 * that map.
 */
#include "fileio/import_dispatch.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>

#include "fileio/readers/gcode/gcode_reader.h"
#include "fileio/readers/hpgl/hpgl_reader.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/lcc/lcc_reader.h"
#include "fileio/readers/pdf/pdf_import.h"

namespace vm::import_dispatch {

namespace {

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view ext) {
    return std::find(list.begin(), list.end(), ext) != list.end();
}

template <class R>
Imported from(R&& r) {
    return Imported{std::move(r.doc), std::move(r.report)};
}

struct Installed {
    std::mutex lock;
    std::map<std::string, ReaderFn, std::less<>> readers;
};

Installed& installed() {
    // Built on first use, so a reader can be installed even while other statics are still being
    // initialised.
    static Installed i;
    return i;
}

ReaderFn installed_for(std::string_view ext) {
    Installed& i = installed();
    const std::lock_guard g(i.lock);
    const auto it = i.readers.find(ext);
    // Returned by value, so the lock is free again before the reader runs.
    return it == i.readers.end() ? nullptr : it->second;
}

}  // namespace

void install_reader(std::string_view ext, ReaderFn read) {
    Installed& i = installed();
    const std::lock_guard g(i.lock);
    // A second reader for the same extension replaces the first. The key must look like a result
    // of ext_of, lower case with its dot, or no path will match it.
    i.readers[std::string(ext)] = read;
}

std::string ext_of(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot alone starts no extension: "a/.dxf" gives an empty string, "a.b/Part.DXF"
    // gives ".dxf".
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string ext(name.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool is_image(std::string_view path) { return listed(IMAGE_EXT, ext_of(path)); }
bool is_openable(std::string_view path) { return listed(OPEN_EXT, ext_of(path)); }
bool is_dwg(std::string_view path) { return listed(DWG_EXT, ext_of(path)); }

std::optional<std::string_view> format_name(std::string_view path) {
    const std::string e = ext_of(path);
    for (const auto& [ext, name] : FORMAT_NAMES)
        if (ext == e) return name;
    return std::nullopt;
}

std::string Imported::summary() const {
    // Every report type the variant can hold needs a summary().
    return std::visit([](const auto& r) { return r.summary(); }, report);
}

namespace {

Imported read_any(const std::string& path, const dxf_reader::ImportOptions& dxf_options) {
    const std::string e = ext_of(path);
    // Comes before the lists, so an installed reader also wins over the SVG and DWG refusals
    // below.
    if (const ReaderFn read = installed_for(e)) return read(path);
    if (listed(SVG_EXT, e)) throw readers::ReaderError(std::string(SVG_MISSING));
    if (listed(HPGL_EXT, e)) return from(hpgl::import_hpgl(path));
    if (listed(LCC_EXT, e)) return from(lcc::import_lcc(path));
    if (listed(PDF_EXT, e)) {
        pdf::Imported r = pdf::import_pdf(path);
        return Imported{std::move(r.doc), static_cast<readers::SimpleReport&&>(std::move(r.report))};
    }
    if (listed(GCODE_EXT, e)) return from(gcode::import_gcode(path));
    if (listed(DWG_EXT, e)) throw readers::ReaderError(std::string(DWG_MESSAGE));
    // Unknown and empty extensions end here too, and the DXF reader decides about the content.
    return from(dxf_reader::import_dxf(path, dxf_options));
}

}  // namespace

Imported import_any(const std::string& path, const dxf_reader::ImportOptions& dxf_options) {
    try {
        return read_any(path, dxf_options);
    } catch (const std::bad_alloc&) {
        // Whatever reader ran out: one Polish answer for the file, and the
        // memory of what was read so far is already back.
        throw readers::ReaderError(std::string(NO_MEMORY));
    }
}

}  // namespace vm::import_dispatch
