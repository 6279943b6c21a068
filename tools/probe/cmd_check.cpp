// vmprobe check FILE [--near MM] [--rings] [--no-fonts] [--time]: the
// contour check for cutting (core/analysis/check.h) over the drawing's
// visible cut geometry: open ends with their gaps and partners, the
// distinct open ids, the gaps, the counts and the summary line; with
// --rings also the closed rings of the fill preview.
#include <chrono>
#include <cmath>

#include "core/analysis/check.h"
#include "core/geom/num.h"
#include "core/model/document.h"
#include "render/fonts.h"
#include "tools/probe/convert.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

double r6(double v) { return num::round_binary(v, 6); }
Json pt6(Pt p) { return Json::array({r6(p.x), r6(p.y)}); }

int run_check(Args& a) {
    if (!a.flag("no-fonts")) {
        fonts::install();
        ensure_gui_app();
    }
    analysis::CheckOptions opt;
    opt.near = a.number_option("near", analysis::NEAR);
    if (opt.near < 0) throw UsageError("--near wants a distance of 0 or more");
    const std::unique_ptr<Document> doc = read_document(a.at(0));
    const auto t0 = std::chrono::steady_clock::now();
    const analysis::CheckResult r = analysis::check(*doc, opt);
    const auto t1 = std::chrono::steady_clock::now();
    Json ends = Json::array();
    for (const analysis::OpenEnd& e : r.open_ends) {
        Json j;
        j["pt"] = pt6(e.pt);
        j["eid"] = e.eid;
        j["gap"] = e.gap ? Json(r6(*e.gap)) : Json(nullptr);
        j["other"] = e.other ? pt6(*e.other) : Json(nullptr);
        ends.push_back(std::move(j));
    }
    Json gaps = Json::array();
    for (double g : r.gaps()) gaps.push_back(r6(g));
    Json j;
    j["n_checked"] = r.n_checked;
    j["n_contours"] = r.n_contours;
    j["n_rings"] = r.rings.size();
    j["open_ends"] = std::move(ends);
    j["open_ids"] = r.open_ids();
    j["gaps"] = std::move(gaps);
    j["summary"] = r.summary();
    if (a.flag("rings")) {
        Json rings = Json::array();
        for (const Path& ring : r.rings) {
            Json pts = Json::array();
            for (const Pt& p : ring) pts.push_back(pt6(p));
            rings.push_back(std::move(pts));
        }
        j["rings"] = std::move(rings);
    }
    if (a.flag("time"))
        j["check_ms"] = num::round_binary(std::chrono::duration<double, std::milli>(t1 - t0).count(), 2);
    print_json(j);
    return 0;
}

VM_PROBE_COMMAND(Command{"check",
                         "FILE [--near MM] [--rings] [--no-fonts] [--time]   "
                         "(FILE: DXF or clipboard JSON)",
                         run_check,
                         {"near"}});

}  // namespace
}  // namespace vm::probe
