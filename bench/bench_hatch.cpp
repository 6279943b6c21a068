// Hatch pattern lines: a large plate with many round holes, and a hostile
// definition of microscopic dashes that must stop at the segment cap.
#include <benchmark/benchmark.h>

#include "core/geom/geom.h"
#include "core/model/hatch.h"

namespace {

using namespace vm;

// 1000 x 1000 mm with 200 round holes (20 x 10 grid, radius 15 mm, 120 chords each).
Paths plate_with_holes() {
    Paths loops = {{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}};
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 10; ++j) {
            Path c = geom::arc_points(25.0 + 50.0 * i, 50.0 + 100.0 * j, 15.0, 0.0, 360.0);
            c.pop_back();
            loops.push_back(std::move(c));
        }
    }
    return loops;
}

void BM_hatch_plate_200_holes(benchmark::State& state, const char* pattern, double scale) {
    const Paths loops = plate_with_holes();
    std::size_t n = 0;
    for (auto _ : state) {
        hatch::HatchLines h = hatch::hatch_lines(loops, pattern, scale, 0.0);
        n = h.segments.size();
        benchmark::DoNotOptimize(h);
    }
    state.counters["segments"] = static_cast<double>(n);
}
BENCHMARK_CAPTURE(BM_hatch_plate_200_holes, ansi31, "ANSI31", 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_hatch_plate_200_holes, ansi37, "ANSI37", 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_hatch_plate_200_holes, ar_conc, "AR-CONC", 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_hatch_plate_200_holes, ansi31_dense, "ANSI31", 0.2)->Unit(benchmark::kMillisecond);

// A foreign definition with 1e-6 mm dashes over 10 m: refused as too dense.
void BM_hatch_microscopic_dashes(benchmark::State& state) {
    const Paths loops = {{{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}};
    const hatch::Pattern hostile = {{0.0, {0, 0}, {0, 10}, {1e-6, -1e-6}}};
    for (auto _ : state) benchmark::DoNotOptimize(hatch::hatch_lines(loops, "EVIL", 1.0, 0.0, hostile));
}
BENCHMARK(BM_hatch_microscopic_dashes)->Unit(benchmark::kMicrosecond);

// Dashes short enough that no single piece is refused up front: the count
// inside the dash rendering stops at the cap (80 000 segments made first).
void BM_hatch_fine_dashes_to_cap(benchmark::State& state) {
    const Paths loops = plate_with_holes();
    const hatch::Pattern fine = {{0.0, {0, 0}, {0, 10}, {1e-3, -1e-3}}};
    for (auto _ : state) benchmark::DoNotOptimize(hatch::hatch_lines(loops, "EVIL", 1.0, 0.0, fine));
}
BENCHMARK(BM_hatch_fine_dashes_to_cap)->Unit(benchmark::kMillisecond);

}  // namespace
