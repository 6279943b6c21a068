// The main window's part flows: the drawing's context menu built over a
// selection of 100 000 objects with the drawing's positions recognised (the
// header's box, the search for a matching part and the first shape key),
// and the staleness test of 50 recognised positions.
#include <benchmark/benchmark.h>

#include <QMenu>

#include <memory>
#include <vector>

#include "bench_parts.h"
#include "bench_window.h"
#include "gui/canvas/canvas.h"
#include "gui/mainwindow/main_window.h"

namespace {

using namespace vm;

void BM_context_menu_100k_selected(benchmark::State& state) {
    auto w = bench::window();
    w->doc().replace_contents(*bench::parts_drawing(50, 100000));
    w->detect_parts(true);
    const std::vector<int> ids = w->doc().entities.ids();
    w->canvas().set_selection(ids);
    std::size_t entries = 0;
    for (auto _ : state) {
        std::unique_ptr<QMenu> m = w->build_context_menu();
        entries = static_cast<std::size_t>(m->actions().size());
        benchmark::DoNotOptimize(entries);
    }
    state.counters["selected"] = static_cast<double>(w->canvas().selected.size());
    state.counters["positions"] = static_cast<double>(w->groups().size());
}

void BM_groups_stale_50_positions(benchmark::State& state) {
    auto w = bench::window();
    Document d;
    bench::fifty_positions(d);
    w->doc().replace_contents(d);
    w->detect_parts(true);
    bool stale = true;
    for (auto _ : state) {
        stale = w->groups_stale();
        benchmark::DoNotOptimize(stale);
    }
    state.counters["positions"] = static_cast<double>(w->groups().size());
    state.counters["stale"] = stale;
}

}  // namespace

BENCHMARK(BM_context_menu_100k_selected)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_groups_stale_50_positions)->Unit(benchmark::kMillisecond);
