// Automatic dimensioning and the detail layout.
//
// `auto_dimension` of a 600 × 200 plate with 60 Ø8 holes on a 15 × 4 grid at
// a pitch of 40 × 40 mm (a chain of 15 stations along x, more than one chain
// takes, so the pitch runs are sought; 4 stations along y), at k = 1.
//
// `layout_groups` of 50 positions (bench_parts.h) laid out beside the
// assembly with every detail dimensioned at its own scale, alone and as the
// program's undo step.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_drawing.h"
#include "bench_parts.h"
#include "core/analysis/autodim.h"
#include "core/analysis/parts.h"
#include "core/model/document.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_step.h"
#include "engine/undo_stack.h"

namespace {

using namespace vm;

using bench::rect;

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
    bench::fifty_positions(doc);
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
// The same layout as the program's undo step (engine/layout/layout_step.h):
// each run replaces the previous one, the step pushed onto a plain stack.
void BM_layout_step_50_positions(benchmark::State& state) {
    Document doc;
    bench::fifty_positions(doc);
    doc.auto_dimscale();
    const analysis::PartGroups groups = analysis::detect_parts(doc);
    UndoStack stack;
    int dims = 0;
    for (auto _ : state) {
        dims = layout::lay_out(doc, groups, stack.pusher()).dims;
        benchmark::DoNotOptimize(dims);
    }
    state.counters["dims"] = dims;
    state.counters["steps"] = static_cast<double>(stack.count());
}

BENCHMARK(BM_layout_50_positions)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_layout_step_50_positions)->Unit(benchmark::kMillisecond)->Iterations(3);
