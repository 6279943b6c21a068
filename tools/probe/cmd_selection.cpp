// vmprobe export-selection / suggest-name: a selection of a drawing written
// to a DXF file of its own, and the file name offered for it, through
// fileio/selection_export.h. The selection is --ids (comma-separated ids;
// default every entity of the drawing in drawing order).
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "fileio/selection_export.h"
#include "render/fonts.h"
#include "tools/probe/convert.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

std::vector<int> selection(const Document& doc, const Args& a) {
    std::vector<int> ids;
    const auto given = a.option("ids");
    if (!given) {
        for (const auto& e : doc.entities) ids.push_back(e->id);
        return ids;
    }
    std::size_t start = 0;
    while (start <= given->size()) {
        const std::size_t end = std::min(given->find(',', start), given->size());
        const auto id = num::parse_int(std::string_view(*given).substr(start, end - start));
        if (!id || *id < 0 || *id > 2147483647LL)
            throw UsageError("bad --ids (whole numbers, comma-separated): " + *given);
        ids.push_back(static_cast<int>(*id));
        start = end + 1;
    }
    return ids;
}

std::unique_ptr<Document> drawing(const Args& a) {
    // Texts are measured and laser texts outlined with the system's fonts.
    fonts::install();
    ensure_gui_app();
    return read_document(a.at(0));
}

int export_selection(Args& a) {
    const std::unique_ptr<Document> doc = drawing(a);
    const std::string& out = a.at(1);
    if (extension_of(out) != ".dxf") throw UsageError("the output must be a .dxf file: " + out);
    const std::string version =
        dxf_release_code(a.option("version").value_or(std::string(dxf_writer::DEFAULT_DXF_VERSION)));
    const selection_export::Exported r = selection_export::export_selection(
        *doc, selection(*doc, a), out, !a.flag("at-source"), !a.flag("all"), !a.flag("own-layers"), version);
    Json j;
    j["out"] = out;
    j["version"] = version;
    j["count"] = r.count;
    j["warnings"] = r.warnings;
    print_json(j);
    return 0;
}

int suggest_name(Args& a) {
    const std::unique_ptr<Document> doc = drawing(a);
    Json j;
    j["name"] = selection_export::suggest_name(*doc, selection(*doc, a), a.option("part"), !a.flag("all"));
    print_json(j);
    return 0;
}

VM_PROBE_COMMAND(Command{"export-selection",
                         "IN OUT.dxf [--ids ID,...] [--at-source] [--all] [--own-layers] [--version V]   "
                         "(the selection as a DXF file of its own: moved to the origin unless --at-source, only "
                         "cutting geometry unless --all, on layer 0 unless --own-layers)",
                         export_selection,
                         {"ids", "version"}});
VM_PROBE_COMMAND(Command{"suggest-name",
                         "IN [--ids ID,...] [--part NAME] [--all]   (the file name offered for the selection)",
                         suggest_name,
                         {"ids", "part"}});

}  // namespace
}  // namespace vm::probe
