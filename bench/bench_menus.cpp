// The first opening of the largest menu, "Rysuj", with its icons drawn, on
// a window built for it (the build itself: bench_window_build.cpp).
// Target: at most 50 ms.
//
//     build/bench/vmbench --benchmark_filter=BM_menu_draw_first_open
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>

#include "bench_window.h"

namespace {

using namespace vm;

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

BENCHMARK(BM_menu_draw_first_open)->Unit(benchmark::kMillisecond);

}  // namespace
