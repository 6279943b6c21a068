// Building the whole main window offscreen, as every start waits for it:
// actions, menus, the five tool bars with their group buttons, the side
// panel with its pages and the status bar; then its normal close.
#include <benchmark/benchmark.h>

#include "bench_window.h"

namespace {

using namespace vm;

void BM_WindowBuild(benchmark::State& state) {
    for (auto _ : state) {
        auto w = bench::window();
        benchmark::DoNotOptimize(w->group_buttons.size());
    }
}
BENCHMARK(BM_WindowBuild)->Unit(benchmark::kMillisecond);

}  // namespace
