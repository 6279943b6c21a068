// The shortcuts window: a refill of the table as after a keystroke in the
// search field, row heights included ("Wszystko": 169 rows under 17 header
// rows, and a search), and the first showing (the window built, shown, and
// its queued row heights done), both offscreen.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>

#include "bench_app.h"
#include "gui/mainwindow/help_dialog.h"

namespace {

using namespace vm;

void BM_HelpRefill(benchmark::State& state) {
    bench::ensure_app();
    HelpDialog d;
    d.show();
    QCoreApplication::processEvents();
    const bool searching = state.range(0) == 1;
    if (searching) d.search().setText("okrąg");
    state.SetLabel(searching ? "search okrąg" : "Wszystko");
    for (auto _ : state) {
        d.fill();
        benchmark::DoNotOptimize(d.header_rows());
    }
    state.counters["rows"] = static_cast<double>(d.shown().size());
}
BENCHMARK(BM_HelpRefill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HelpFirstShow(benchmark::State& state) {
    bench::ensure_app();
    for (auto _ : state) {
        HelpDialog d;
        d.show();
        QCoreApplication::processEvents();  // the row heights of the next turn
        benchmark::DoNotOptimize(d.relayouts());
    }
}
BENCHMARK(BM_HelpFirstShow)->Unit(benchmark::kMillisecond);

}  // namespace
