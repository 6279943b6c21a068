// The window's synchronisation after every prompt (`sync_toggle_buttons`):
// the five buttons, 47 tool actions, the combos and the options bar follow
// the active canvas. Measured with the array command running, the largest
// option set the bar shows, and idle. Target: at most 1 ms per call.
//
//     build/bench/vmbench --benchmark_filter=BM_sync_toggle
#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench_window.h"
#include "core/model/entities.h"
#include "gui/canvas/canvas.h"

namespace {

using namespace vm;

void sync(benchmark::State& state, const char* cmd) {
    auto w = bench::window();
    w->resize(1400, 860);
    w->show();
    for (int i = 0; i < 25; ++i) w->doc().add(make<Line>(Pt{i * 10.0, 0}, Pt{i * 10.0 + 5, 5}));
    w->doc().notify();
    if (*cmd) {
        w->canvas().command("all");
        w->canvas().command(cmd);
    }
    w->sync_toggle_buttons();
    QApplication::processEvents();
    for (auto _ : state) w->sync_toggle_buttons();
}

void BM_sync_toggle_array(benchmark::State& state) { sync(state, "SZ"); }
void BM_sync_toggle_idle(benchmark::State& state) { sync(state, ""); }

BENCHMARK(BM_sync_toggle_array)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sync_toggle_idle)->Unit(benchmark::kMicrosecond);

}  // namespace
