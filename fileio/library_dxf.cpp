#include "fileio/library_dxf.h"

#include <fstream>

#include "core/model/document.h"
#include "core/services/errors.h"
#include "core/services/path_utf8.h"
#include "fileio/dxf_reader.h"

namespace vm::library {

namespace {

// Files this small are looked into for anything but blanks; a drawing with
// content is never that short.
constexpr std::uintmax_t BLANK_CHECK_BYTES = 4096;

bool blank_file(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > BLANK_CHECK_BYTES) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char c = 0;
    while (in.get(c))
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

}  // namespace

Part load_dxf_part(const std::filesystem::path& path) {
    if (blank_file(path)) return {};
    dxf_reader::ImportOptions options;
    options.whole_or_nothing = true;
    dxf_reader::Imported imported = dxf_reader::import_dxf(path_utf8::utf8_path(path), options);
    const import_report::Counts& skipped = imported.report.skipped;
    if (skipped.get(dxf_reader::reason::TOO_MANY) > 0 || skipped.get(dxf_reader::reason::TOO_DEEP) > 0)
        throw UserError(std::string(PART_TOO_COMPLEX));
    Part part;
    for (const EntityPtr& e : imported.doc->entities) part.push_back(e);
    return rebase(part, INSERT_LOWER_LEFT);
}

std::optional<Part> DxfPartCache::get(const std::filesystem::path& path) {
    std::error_code ec;
    const auto mtime = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    auto it = entries_.find(path);
    if (it == entries_.end() || it->second.mtime != mtime) {
        if (it != entries_.end()) entries_.erase(it);
        Part loaded = load_dxf_part(path);
        it = entries_.emplace(path, Entry{mtime, std::move(loaded)}).first;
    }
    Part out;
    for (const EntityPtr& e : it->second.part) {
        EntityPtr c = e->clone();
        c->id = e->id;
        out.push_back(std::move(c));
    }
    return out;
}

const Part* DxfPartCache::find(const std::filesystem::path& path, std::filesystem::file_time_type mtime) const {
    const auto it = entries_.find(path);
    return it == entries_.end() || it->second.mtime != mtime ? nullptr : &it->second.part;
}

void DxfPartCache::put(const std::filesystem::path& path, std::filesystem::file_time_type mtime, Part part) {
    entries_.insert_or_assign(path, Entry{mtime, std::move(part)});
}

}  // namespace vm::library
