/*
 * Turns a drawing into DXF and saves it through safe_write(), both for an ordinary save and for
 * autosave copies. An autosave adds a description holding the dimension scale and its automatic
 * flag, and restore_settings() later puts these two back into the drawing read from the copy.
 */
#include "fileio/backup_dxf.h"

#include <algorithm>
#include <cmath>

#include "core/model/document.h"
#include "core/services/path_utf8.h"
#include "fileio/dxf/writer.h"
#include "fileio/dxf_writer.h"

namespace vm::backup {

namespace {

constexpr const char* DIMSCALE_KEY = "dimscale";
constexpr const char* DIMSCALE_AUTO_KEY = "dimscale_auto";

// Hands the DXF to the sink piece by piece as the writer produces it.
SaveResult write_dxf(const dxf::NewDocument& d, const std::filesystem::path& target,
                     const std::optional<ExpectedTarget>& expect) {
    SaveOptions o;
    o.direct_when_refused = true;
    o.expect = expect;
    return safe_write(target, [&d](Sink& s) { d.write([&s](std::string_view piece) { s.write(piece); }); }, o);
}

}  // namespace

// The document is built completely before the target is touched, so an error while building leaves
// the target alone.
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

// The DXF goes first: if its export throws, no description is written for it. The two scale keys
// replace any of the same name in meta, and a meta that is not an object counts as empty.
std::filesystem::path write_autosave(std::string_view session, int key, const Document& doc, const Entry& meta) {
    std::filesystem::path dxf = base_path(session, key);
    dxf += ".dxf";
    safe_export(doc, path_utf8::utf8_path(dxf), AUTOSAVE_VERSION, false);
    Entry described = meta.is_object() ? meta : Entry::object();
    described[DIMSCALE_KEY] = doc.dimscale;
    described[DIMSCALE_AUTO_KEY] = doc.dimscale_auto;
    write_description(session, key, doc.entities.size(), described);
    return dxf;
}

// Every check comes before the first assignment, so false means the drawing is unchanged. A scale
// of 0, a negative one or one that is not finite is refused.
bool restore_settings(const Entry& entry, Document& doc) {
    if (!entry.is_object()) return false;
    const auto k = entry.find(DIMSCALE_KEY);
    const auto automatic = entry.find(DIMSCALE_AUTO_KEY);
    if (k == entry.end() || automatic == entry.end() || !k->is_number() || !automatic->is_boolean()) return false;
    const double v = k->get<double>();
    if (!std::isfinite(v) || !(v > 0.0)) return false;
    doc.dimscale_auto = automatic->get<bool>();
    // The flag as recorded: the scale came from the tab, not from a file
    // that imposes it.
    doc.dimscale_from_file = false;
    doc.set_dimscale(v, false);
    return true;
}

}  // namespace vm::backup
