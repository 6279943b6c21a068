// What every start waits for: the whole window built offscreen (actions,
// menus, tool bars with their group buttons, side panel, status bar), and
// the first opening of the largest menu, "Rysuj", with its icons drawn.
// Targets: at most 300 ms and 50 ms.
//
//     build/bench/vmbench --benchmark_filter='BM_window_build|BM_menu_draw_first_open'
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>

#include "bench_window.h"

namespace {

using namespace vm;

void BM_window_build(benchmark::State& state) {
    bench::window();  // the application and the sandbox first
    for (auto _ : state) {
        auto w = bench::window();
        benchmark::DoNotOptimize(w.get());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}

void BM_menu_draw_first_open(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto w = bench::window();
        w->resize(1400, 860);
        w->show();
        QApplication::processEvents();
        QMenu* m = w->menuBar()->findChild<QMenu*>("m_draw");
        state.ResumeTiming();
        m->popup(QPoint(10, 30));
        QApplication::processEvents();
        m->repaint();
        state.PauseTiming();
        m->hide();
        w.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_window_build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_menu_draw_first_open)->Unit(benchmark::kMillisecond);

}  // namespace
