// The inquiry and the one-shot edits on large selections.
//
// POLE (`area_data`) on the contour check's drawing of nested parts (every
// part with its outline, four holes, a slot and an open window: tens of
// thousands of rings) at 50 000 and 100 000 entities, to show the growth is
// about linear (the nesting asks a tree, never every pair of rings); LI
// (`list_report`) on 100 000 selected entities; the explode of 10 000
// selected closed polylines of four sides with its undo; remove duplicates
// over the whole 100 000-entity drawing (one part in ten with duplicates)
// with its undo.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>

#include "bench_parts.h"
#include "core/analysis/area_data.h"
#include "core/model/document.h"
#include "engine/oneshot/oneshot.h"
#include "engine/undo_stack.h"

namespace {

using namespace vm;

Document& parts(std::size_t n) {
    static const std::unique_ptr<Document> half = bench::parts_drawing(10, 50000);
    static const std::unique_ptr<Document> full = bench::parts_drawing(10, 100000);
    return n == 50000 ? *half : *full;
}

std::set<int> every_id(const Document& doc) {
    std::set<int> ids;
    for (const auto& e : doc.entities) ids.insert(e->id);
    return ids;
}

void BM_area_data(benchmark::State& state) {
    const Document& doc = parts(static_cast<std::size_t>(state.range(0)));
    const std::set<int> ids = every_id(doc);
    int rings = 0, holes = 0;
    for (auto _ : state) {
        const auto d = analysis::area_data(doc, ids);
        rings = d->rings;
        holes = d->holes;
        benchmark::DoNotOptimize(d->net);
    }
    state.counters["entities"] = static_cast<double>(ids.size());
    state.counters["rings"] = rings;
    state.counters["holes"] = holes;
}

void BM_list_report(benchmark::State& state) {
    const Document& doc = parts(100000);
    const std::set<int> ids = every_id(doc);
    for (auto _ : state) {
        const std::string s = analysis::list_report(doc, ids);
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["entities"] = static_cast<double>(ids.size());
}

void BM_explode_and_undo(benchmark::State& state) {
    Document doc;
    for (int i = 0; i < 10000; ++i) {
        const double x = (i % 100) * 20.0, y = (i / 100) * 20.0;
        doc.add(
            make<Polyline>(std::vector<Vertex>{{x, y, 0}, {x + 10, y, 0}, {x + 10, y + 10, 0}, {x, y + 10, 0}}, true));
    }
    const std::set<int> ids = every_id(doc);
    for (auto _ : state) {
        UndoStack stack;
        const oneshot::Outcome o = oneshot::explode_selected(doc, ids, stack.pusher());
        benchmark::DoNotOptimize(o.count);
        stack.undo();
    }
    state.counters["polylines"] = static_cast<double>(ids.size());
}

void BM_overkill_whole_and_undo(benchmark::State& state) {
    Document& doc = *bench::parts_drawing(10, 100000).release();  // lives to the end: changed and restored
    for (auto _ : state) {
        UndoStack stack;
        const oneshot::Outcome o = oneshot::overkill_selected(doc, {}, stack.pusher());
        benchmark::DoNotOptimize(o.changed);
        stack.undo();
    }
    state.counters["entities"] = static_cast<double>(doc.entities.size());
}

BENCHMARK(BM_area_data)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_list_report)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_explode_and_undo)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_overkill_whole_and_undo)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
