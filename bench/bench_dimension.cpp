// Dimension drawing: building the primitives and paths after a change.
#include <benchmark/benchmark.h>

#include "core/model/dimension.h"

namespace {

// Rebuilds the drawing of one dimension as every change does.
void rebuild(benchmark::State& state, vm::Dimension& d) {
    for (auto _ : state) {
        d.invalidate();
        benchmark::DoNotOptimize(d.paths().get());
    }
}

void BM_dim_linear(benchmark::State& state) {
    vm::Dimension d(vm::DimKind::Linear);
    d.p2 = {100.0, 0.0};
    d.loc = {50.0, 20.0};
    rebuild(state, d);
}
BENCHMARK(BM_dim_linear);

void BM_dim_linear_deviations(benchmark::State& state) {
    vm::Dimension d(vm::DimKind::Linear);
    d.p2 = {100.0, 0.0};
    d.loc = {50.0, 20.0};
    d.tol = vm::TolKind::Dev;
    d.tol_up = 0.2;
    d.tol_low = -0.1;
    rebuild(state, d);
}
BENCHMARK(BM_dim_linear_deviations);

void BM_dim_angular(benchmark::State& state) {
    vm::Dimension d(vm::DimKind::Angular);
    d.p1 = {10.0, 0.0};
    d.p2 = {0.0, 10.0};
    d.loc = {14.0, 14.0};
    rebuild(state, d);
}
BENCHMARK(BM_dim_angular);

}  // namespace
