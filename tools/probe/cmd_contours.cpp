// vmprobe contours FILE: the contours of a drawing's visible cut geometry
// (core/analysis), classified: per contour its kind, role, hole kind,
// area, entity ids, parent and owner (positions in the list), then the
// loose ids.
#include <algorithm>
#include <chrono>
#include <set>
#include <unordered_map>

#include "core/analysis/classify.h"
#include "core/analysis/contours.h"
#include "core/geom/num.h"
#include "core/model/document.h"
#include "render/fonts.h"
#include "tools/probe/convert.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/ids_arg.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

Json contour_json(const analysis::Contour& c, const std::unordered_map<const analysis::Contour*, int>& at) {
    auto pos = [&](const analysis::Contour* p) { return p ? Json(at.at(p)) : Json(nullptr); };
    const Box b = geosx::bounds(c.poly.get());
    Json j;
    j["kind"] = to_key(c.kind);
    j["role"] = to_key(c.role);
    j["hole_kind"] = to_key(c.hole_kind);
    j["area"] = num::round_binary(c.area(), 6);
    j["ents"] = c.ents;
    j["parent"] = pos(c.parent);
    j["owner"] = pos(c.owner);
    j["bbox"] = Json::array({num::round_binary(b.xmin, 6), num::round_binary(b.ymin, 6), num::round_binary(b.xmax, 6),
                             num::round_binary(b.ymax, 6)});
    j["polygons"] = geosx::polygons(c.poly.get()).size();
    j["interiors"] = [&] {
        std::size_t n = 0;
        for (const auto& p : geosx::polygons(c.poly.get())) n += p.holes.size();
        return n;
    }();
    return j;
}

int run_contours(Args& a) {
    if (!a.flag("no-fonts")) {
        fonts::install();
        ensure_gui_app();
    }
    const std::unique_ptr<Document> doc = read_document(a.at(0));
    analysis::BuildOptions opt;
    opt.chain_first = !a.flag("polygonize-all");
    const auto t0 = std::chrono::steady_clock::now();
    analysis::ContourSet set = a.option("ids") ? analysis::build_contours(*doc, parse_ids(*a.option("ids")), opt)
                                               : analysis::build_contours(*doc, opt);
    const auto t1 = std::chrono::steady_clock::now();
    if (!a.flag("no-classify")) analysis::classify(set.contours);
    const auto t2 = std::chrono::steady_clock::now();
    std::unordered_map<const analysis::Contour*, int> at;
    for (std::size_t i = 0; i < set.contours.size(); ++i) at[set.contours[i].get()] = static_cast<int>(i);
    Json list = Json::array();
    for (const auto& c : set.contours) list.push_back(contour_json(*c, at));
    Json j;
    j["count"] = set.contours.size();
    j["contours"] = std::move(list);
    j["loose"] = set.loose;
    if (a.flag("time")) {
        auto ms = [](auto d) { return num::round_binary(std::chrono::duration<double, std::milli>(d).count(), 2); };
        j["build_ms"] = ms(t1 - t0);
        j["classify_ms"] = ms(t2 - t1);
    }
    print_json(j);
    return 0;
}

VM_PROBE_COMMAND(Command{"contours",
                         "FILE [--ids ID,ID,...] [--no-classify] "
                         "[--polygonize-all] [--no-fonts] [--time]   "
                         "(FILE: DXF or clipboard JSON)",
                         run_contours,
                         {"ids"}});

}  // namespace
}  // namespace vm::probe
