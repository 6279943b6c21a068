// The contour check and duplicate removal on 100 000 entities of nested
// parts on a grid of 60 mm cells, 100 parts a row, each of 17 entities:
// a rounded outline of 4 lines and 4 arcs (radius 5 mm), four hole circles,
// an obround slot as a closed polyline with bulges, a rectangular window of
// 4 lines with one corner opened 0.5 mm; one part in ten (or every part)
// has three more for the removal: a copy of a hole circle, a line
// overlapping an outline side and an arc overlapping an outline corner.
// Measured: `check` with the rings of the
// fill preview, `overkill` of every entity in id order, and `overkill`
// followed by the edit made of its result.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_parts.h"
#include "core/analysis/check.h"
#include "core/analysis/overkill.h"
#include "core/model/document.h"

namespace {

using namespace vm;

constexpr std::size_t ENTITIES = 100000;

Document& the_parts(int period) {
    static const std::unique_ptr<Document> every = bench::parts_drawing(1, ENTITIES);
    static const std::unique_ptr<Document> tenth = bench::parts_drawing(10, ENTITIES);
    return period == 1 ? *every : *tenth;
}

void BM_check_parts(benchmark::State& state, int period, bool with_rings) {
    const Document& doc = the_parts(period);
    analysis::CheckOptions opt;
    opt.rings = with_rings;
    std::size_t open = 0, rings = 0;
    for (auto _ : state) {
        const analysis::CheckResult r = analysis::check(doc, opt);
        open = r.open_ends.size();
        rings = r.rings.size();
        benchmark::DoNotOptimize(r.open_ends.data());
    }
    state.counters["entities"] = static_cast<double>(doc.entities.size());
    state.counters["open_ends"] = static_cast<double>(open);
    state.counters["rings"] = static_cast<double>(rings);
}

// The contour build alone, the larger share of the check with rings.
void BM_check_parts_contours(benchmark::State& state) {
    const Document& doc = the_parts(10);
    for (auto _ : state) {
        analysis::ContourSet set = analysis::build_contours(doc);
        benchmark::DoNotOptimize(set.contours.data());
    }
}

void BM_overkill_parts(benchmark::State& state, int period, bool edit) {
    const Document& doc = the_parts(period);
    std::vector<const Entity*> ents;
    for (const auto& e : doc.entities) ents.push_back(e.get());
    std::size_t removed = 0;
    for (auto _ : state) {
        const analysis::OverkillResult r = analysis::overkill(ents);
        removed = r.removes.size();
        if (edit) {
            const Edit ed = r.to_edit(ents);
            benchmark::DoNotOptimize(ed.changes.data());
        }
        benchmark::DoNotOptimize(r.removes.data());
    }
    state.counters["entities"] = static_cast<double>(ents.size());
    state.counters["removes"] = static_cast<double>(removed);
}

BENCHMARK_CAPTURE(BM_check_parts, tenth_faulty, 10, true)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_check_parts, tenth_faulty_no_rings, 10, false)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);
BENCHMARK(BM_check_parts_contours)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_check_parts, all_faulty, 1, true)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_overkill_parts, tenth_faulty, 10, false)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_overkill_parts, tenth_faulty_with_edit, 10, true)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_overkill_parts, all_faulty_with_edit, 1, true)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);

}  // namespace
