// vmprobe parts FILE [--ids ...]: the recognised positions
// (core/analysis/parts.h): number, name, quantity and ids of each, and per
// part its ids, balloon anchor, body (the outline's ids), sub-contours,
// holes with their kinds, extra ids and voids (boxes).
#include "core/analysis/parts.h"
#include "core/model/document.h"
#include "core/model/keys.h"
#include "render/fonts.h"
#include "tools/probe/convert.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/ids_arg.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

int run_parts(Args& a) {
    if (!a.flag("no-fonts")) {
        fonts::install();
        ensure_gui_app();
    }
    const std::unique_ptr<Document> doc = read_document(a.at(0));
    const analysis::PartGroups groups =
        a.option("ids") ? analysis::detect_parts(*doc, parse_ids(*a.option("ids"))) : analysis::detect_parts(*doc);
    Json list = Json::array();
    for (const analysis::PartGroupPtr& g : groups) {
        Json parts = Json::array();
        for (const analysis::PartPtr& p : g->parts) {
            Json holes = Json::array();
            for (const analysis::Hole& h : p->holes)
                holes.push_back(Json{{"kind", std::string(to_key(h.kind))}, {"ents", h.ents}});
            Json voids = Json::array();
            for (const Box& b : p->voids) voids.push_back(Json::array({b.xmin, b.ymin, b.xmax, b.ymax}));
            parts.push_back({{"ids", p->all_ids()},
                             {"anchor", p->anchor ? pt_json(*p->anchor) : Json(nullptr)},
                             {"body", p->body},
                             {"subs", p->subs},
                             {"holes", std::move(holes)},
                             {"extra", p->extra},
                             {"voids", std::move(voids)}});
        }
        Json j;
        j["number"] = g->number;
        j["name"] = g->name;
        j["qty"] = g->qty();
        j["ids"] = g->all_ids();
        j["parts"] = std::move(parts);
        list.push_back(std::move(j));
    }
    Json j;
    j["count"] = groups.size();
    j["positions"] = std::move(list);
    print_json(j);
    return 0;
}

VM_PROBE_COMMAND(Command{
    "parts", "FILE [--ids ID,ID,...] [--no-fonts]   (FILE: DXF or clipboard JSON)", run_parts, {"ids"}});

}  // namespace
}  // namespace vm::probe
