// The previews of divide and measure: on every repaint under the cursor the
// canvas asks for the points of the object there. The worst case the limits
// allow: 10 000 points on a polyline of 5 000 segments (a spiral of straight
// chords and arcs), and measuring a 2 000 mm circle every 0.2 mm.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/model/entities.h"
#include "engine/cadtools/divide.h"
#include "engine/cadtools/measure.h"

namespace {

using namespace vm;

EntityPtr spiral(int n) {
    std::vector<Vertex> v;
    for (int i = 0; i <= n; ++i) {
        const double a = i * 0.05, r = 10.0 + i * 0.02;
        v.push_back({r * std::cos(a), r * std::sin(a), i % 3 == 0 ? 0.02 : 0.0});
    }
    return make<Polyline>(std::move(v), false);
}

void BM_divide_points_spiral(benchmark::State& state) {
    const EntityPtr e = spiral(5000);
    for (auto _ : state) benchmark::DoNotOptimize(cadtools::divide_points(e.get(), 10000));
}
BENCHMARK(BM_divide_points_spiral)->Unit(benchmark::kMillisecond);

void BM_measure_points_spiral(benchmark::State& state) {
    const EntityPtr e = spiral(5000);
    const double L = static_cast<const Polyline&>(*e).length();
    for (auto _ : state) benchmark::DoNotOptimize(cadtools::measure_points(e.get(), L / 9999.5, Pt{0, 0}));
}
BENCHMARK(BM_measure_points_spiral)->Unit(benchmark::kMillisecond);

void BM_measure_points_circle(benchmark::State& state) {
    const EntityPtr e = make<Circle>(Pt{0, 0}, 1000.0 / std::numbers::pi);
    for (auto _ : state) benchmark::DoNotOptimize(cadtools::measure_points(e.get(), 0.2));
}
BENCHMARK(BM_measure_points_circle)->Unit(benchmark::kMillisecond);

}  // namespace
