// vmprobe measure FILE [--ids ...]: the measurement of a selection
// (core/analysis/measure.h), the map of `analyze` with its keys in their
// fixed order, then the hole groups as one line (`hole_text`); `--warnings`
// adds the warning lines, `--rows ID` the read-only rows of one entity
// (`ent_rows`) as [label, value] pairs.
#include "core/analysis/measure.h"
#include "core/model/document.h"
#include "render/fonts.h"
#include "tools/probe/convert.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/ids_arg.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

Json analysis_json(const analysis::Analysis& r) {
    Json j;
    j["n"] = r.n;
    j["n_geo"] = r.n_geo;
    j["length"] = r.length;
    if (r.bbox) j["bbox"] = Json::array({r.bbox->xmin, r.bbox->ymin, r.bbox->xmax, r.bbox->ymax});
    if (r.center) j["center"] = pt_json(*r.center);
    if (r.skipped) j["skipped"] = *r.skipped;
    if (r.hidden) j["hidden"] = *r.hidden;
    if (!r.contoured) return j;
    j["contours"] = r.contours;
    j["parts"] = r.parts;
    j["holes"] = r.holes;
    j["open_ents"] = r.open_ents;
    j["open_chains"] = r.open_chains;
    j["net_area"] = r.net_area;
    j["outer_len"] = r.outer_len;
    j["inner_len"] = r.inner_len;
    Json groups = Json::array();
    for (const analysis::HoleGroup& g : r.hole_groups) groups.push_back(Json::array({g.label, g.count}));
    j["hole_groups"] = std::move(groups);
    j["pierces"] = r.pierces;
    j["centroid"] = r.centroid ? pt_json(*r.centroid) : Json(nullptr);
    return j;
}

int run_measure(Args& a) {
    if (!a.flag("no-fonts")) {
        fonts::install();
        ensure_gui_app();
    }
    const std::unique_ptr<Document> doc = read_document(a.at(0));
    std::set<int> ids;
    if (const auto given = a.option("ids"))
        ids = parse_ids(*given);
    else
        for (const auto& e : doc->entities) ids.insert(e->id);
    const analysis::Analysis r = analysis::analyze(*doc, ids);
    Json j = analysis_json(r);
    if (r.contoured) j["hole_text"] = analysis::hole_text(r.hole_groups);
    if (a.flag("warnings")) j["warnings"] = analysis::warnings(*doc, ids);
    if (const auto id = a.option("rows")) {
        const std::set<int> one = parse_ids(*id);
        const Entity* e = one.size() == 1 ? doc->entities.get(*one.begin()) : nullptr;
        if (!e) throw UsageError("--rows: the id of one entity of the drawing");
        Json rows = Json::array();
        for (const PropRow& row : analysis::ent_rows(*e)) rows.push_back(Json::array({row.label, row.value}));
        j["rows"] = std::move(rows);
    }
    print_json(j);
    return 0;
}

VM_PROBE_COMMAND(Command{"measure",
                         "FILE [--ids ID,ID,...] [--warnings] [--rows ID] [--no-fonts]   "
                         "(FILE: DXF or clipboard JSON; default every entity)",
                         run_measure,
                         {"ids", "rows"}});

}  // namespace
}  // namespace vm::probe
