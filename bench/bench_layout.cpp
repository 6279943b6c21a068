// Automatic dimensioning and the detail layout.
//
// `auto_dimension` of a 600 × 200 plate with 60 Ø8 holes on a 15 × 4 grid at
// a pitch of 40 × 40 mm (a chain of 15 stations along x, more than one chain
// takes, so the pitch runs are sought; 4 stations along y), at k = 1.
//
// `layout_groups` of 50 positions: plates of 50 different widths in a row,
// each with four corner holes and a row of holes at a pitch of 30 mm, laid
// out beside the assembly with every detail dimensioned at its own scale.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/analysis/autodim.h"
#include "core/analysis/parts.h"
#include "core/document.h"
#include "engine/layout/layout.h"

namespace {

using namespace vm;

void rect(Document& doc, double x0, double y0, double x1, double y1) {
    doc.add(make<Line>(Pt{x0, y0}, Pt{x1, y0}));
    doc.add(make<Line>(Pt{x1, y0}, Pt{x1, y1}));
    doc.add(make<Line>(Pt{x1, y1}, Pt{x0, y1}));
    doc.add(make<Line>(Pt{x0, y1}, Pt{x0, y0}));
}

void BM_auto_dimension_60_holes(benchmark::State& state) {
    Document doc;
    rect(doc, 0, 0, 600, 200);
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 4; ++j) doc.add(make<Circle>(Pt{20.0 + 40.0 * i, 40.0 + 40.0 * j}, 4.0));
    const analysis::PartGroups groups = analysis::detect_parts(doc);
    const analysis::Part& part = *groups.at(0)->parts.at(0);
    std::size_t n = 0;
    for (auto _ : state) {
        const auto dims =
            autodim::auto_dimension([&doc](int id) { return doc.entities.get_ptr(id); }, part, 1.0);
        n = dims.size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["dims"] = static_cast<double>(n);
}

void BM_layout_50_positions(benchmark::State& state) {
    Document doc;
    double x = 0.0;
    for (int p = 0; p < 50; ++p) {
        const double w = 100.0 + 10.0 * p, h = 60.0;
        rect(doc, x, 0, x + w, h);
        for (Pt c : {Pt{x + 10, 10}, Pt{x + w - 10, 10}, Pt{x + 10, h - 10}, Pt{x + w - 10, h - 10}})
            doc.add(make<Circle>(c, 3.0));
        for (double hx = x + 25; hx < x + w - 20; hx += 30) doc.add(make<Circle>(Pt{hx, h / 2}, 2.0));
        x += w + 20.0;
    }
    const analysis::PartGroups groups = analysis::detect_parts(doc);
    std::size_t n = 0;
    for (auto _ : state) {
        const layout::Layout l = layout::layout_groups(doc, groups, 1.0);
        n = l.ents.size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["positions"] = static_cast<double>(groups.size());
    state.counters["entities"] = static_cast<double>(n);
}

}  // namespace

BENCHMARK(BM_auto_dimension_60_holes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_layout_50_positions)->Unit(benchmark::kMillisecond)->Iterations(3);
