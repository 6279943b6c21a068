#include "fileio/backup_dxf.h"

#include <algorithm>

#include "core/model/document.h"
#include "core/services/path_utf8.h"
#include "fileio/dxf/writer.h"
#include "fileio/dxf_writer.h"

namespace vm::backup {

namespace {

SaveResult write_dxf(const dxf::NewDocument& d, const std::filesystem::path& target,
                     const std::optional<ExpectedTarget>& expect) {
    SaveOptions o;
    o.direct_when_refused = true;
    o.expect = expect;
    return safe_write(target, [&d](Sink& s) { d.write([&s](std::string_view piece) { s.write(piece); }); }, o);
}

}  // namespace

std::vector<std::string> safe_export(const Document& doc, const std::string& path, std::string_view version,
                                     bool contours_only, const std::optional<ExpectedTarget>& expect) {
    dxf_writer::Built b = dxf_writer::build_dxf(doc, version, contours_only);
    const SaveResult r = write_dxf(*b.dxf, path_utf8::fs_path(path), expect);
    if (r.direct) b.warnings.emplace_back(DIRECT_SAVE_WARNING);
    return std::move(b.warnings);
}

bool written_direct(const std::vector<std::string>& warnings) {
    return std::find(warnings.begin(), warnings.end(), DIRECT_SAVE_WARNING) != warnings.end();
}

std::filesystem::path write_autosave(std::string_view session, int key, const Document& doc, const Entry& meta) {
    std::filesystem::path dxf = base_path(session, key);
    dxf += ".dxf";
    safe_export(doc, path_utf8::utf8_path(dxf), AUTOSAVE_VERSION, false);
    write_description(session, key, doc.entities.size(), meta);
    return dxf;
}

}  // namespace vm::backup
