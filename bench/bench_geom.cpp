// Geometry helpers: arc flattening and arc fitting.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "core/geom/geom.h"

namespace {

void BM_arc_points_full_circle(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vm::geom::arc_points(10.0, 20.0, 50.0, 0.0, 0.0));
}
BENCHMARK(BM_arc_points_full_circle);

void BM_arc_points_quarter(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vm::geom::arc_points(10.0, 20.0, 50.0, 30.0, 120.0));
}
BENCHMARK(BM_arc_points_quarter);

// An ellipse sampled as densely as the R12 writer samples it.
std::vector<vm::Pt> ellipse_run(int n) {
    std::vector<vm::Pt> pts;
    // The inclusive bound gives n + 1 points for n chords, 513 for 512; n must be at least 1,
    // since 0 divides by zero.
    for (int i = 0; i <= n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        pts.push_back({80.0 * std::cos(t), 30.0 * std::sin(t)});
    }
    // In floating point sin(2 pi) is about -2.4e-16, not 0, so the copy makes the ends match
    // exactly.
    pts.back() = pts.front();
    return pts;
}

void BM_fit_arcs_ellipse(benchmark::State& state) {
    // Sampled before the timed loop, so only the fitting is measured.
    const auto pts = ellipse_run(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(vm::geom::fit_arcs(pts, true));
    // Counts chords, one fewer than the points passed in.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_fit_arcs_ellipse)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

}  // namespace

