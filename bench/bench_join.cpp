// Joining and the identical-shape search on 100 000 entities.
//
// Join: 100 000 separate lines forming 10 000 closed outlines of 10 sides
// (irregular decagons of radius about 20 mm on a grid of 60 mm cells, 100 a
// row), each line's start moved up to 0.04 mm off the previous line's end,
// every other line drawn backwards, all lines in a shuffled order; joined
// with the default tolerance 0.1 mm, alone and with the edit of the result.
//
// Search: the 100 000-entity grid drawing of the renderer benchmarks (lines,
// arcs, circles, polylines with arc segments) searched for one circle, and
// for one entity of every kind there (every entity then gets its key).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "bench_drawing.h"
#include "core/edit/join.h"
#include "core/edit/similar.h"

namespace {

using namespace vm;

constexpr int OUTLINES = 10000;
constexpr int SIDES = 10;

std::vector<EntityPtr> outline_lines() {
    bench::Lcg g;
    std::vector<EntityPtr> out;
    out.reserve(OUTLINES * SIDES);
    for (int k = 0; k < OUTLINES; ++k) {
        const Pt o{(k % 100) * 60.0, (k / 100) * 60.0};
        Pt v[SIDES];
        for (int i = 0; i < SIDES; ++i) {
            const double a = 2 * std::numbers::pi * i / SIDES, r = g.in(17.0, 23.0);
            v[i] = {o.x + r * std::cos(a), o.y + r * std::sin(a)};
        }
        for (int i = 0; i < SIDES; ++i) {
            const double d = g.in(0.0, 0.04), t = g.in(0.0, 2 * std::numbers::pi);
            const Pt a{v[i].x + d * std::cos(t), v[i].y + d * std::sin(t)}, b = v[(i + 1) % SIDES];
            out.push_back(i % 2 ? make<Line>(b, a) : make<Line>(a, b));
        }
    }
    for (std::size_t i = out.size(); i > 1; --i)
        std::swap(out[i - 1], out[static_cast<std::size_t>(g.next() * static_cast<double>(i))]);
    for (std::size_t i = 0; i < out.size(); ++i) out[i]->id = static_cast<int>(i) + 1;
    return out;
}

void BM_join_outlines(benchmark::State& state, bool edit) {
    static const std::vector<EntityPtr> lines = outline_lines();
    std::vector<const Entity*> ents;
    for (const EntityPtr& e : lines) ents.push_back(e.get());
    int closed = 0;
    for (auto _ : state) {
        const join::JoinResult r = join::join(ents, join::DEFAULT_TOL);
        closed = r.n_closed;
        if (edit) {
            const Edit ed = r.to_edit(join::DEFAULT_TOL);
            benchmark::DoNotOptimize(ed.adds.data());
        }
        benchmark::DoNotOptimize(r.adds.data());
    }
    state.counters["lines"] = static_cast<double>(ents.size());
    state.counters["closed"] = closed;
}

void BM_same_shape(benchmark::State& state, bool every_kind) {
    static const std::unique_ptr<Document> doc = bench::grid_drawing(false);
    std::vector<const Entity*> ents;
    for (const auto& e : doc->entities) ents.push_back(e.get());
    std::vector<int> selected;
    for (const Entity* e : ents) {
        const bool fresh = std::none_of(selected.begin(), selected.end(),
                                        [&](int id) { return doc->entities.get(id)->kind() == e->kind(); });
        if (fresh && (every_kind || e->kind() == Kind::Circle)) selected.push_back(e->id);
    }
    std::size_t found = 0;
    for (auto _ : state) {
        const similar::Identical r = similar::find_identical(ents, selected);
        found = r.ids.size();
        benchmark::DoNotOptimize(r.ids.data());
    }
    state.counters["entities"] = static_cast<double>(ents.size());
    state.counters["found"] = static_cast<double>(found);
}

BENCHMARK_CAPTURE(BM_join_outlines, alone, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(6)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_join_outlines, with_edit, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(6)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_same_shape, one_circle, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(6)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_same_shape, every_kind, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(6)
    ->ReportAggregatesOnly(true);

}  // namespace
