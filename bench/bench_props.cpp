// The properties page and the selection bar after a selection change: what
// the window's deferred refresh does (page and bar rebuilt from the canvas's
// selection), on the renderer benchmark's drawing of 100 000 entities
// (bench_drawing.h) after Select All: the heading's counts per type, the
// layer, colour and linetype rows with their mixed values, the box, the
// measurement section whose analysis is skipped above the cap, and the bar's
// box and values. Select All itself is timed with it, as the user waits for
// both. The cap case (1500 entities) is in bench_measure.cpp, beside the
// analysis it is compared with.
//
//     build/bench/vmbench --benchmark_filter=BM_props
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <vector>

#include <QUndoStack>

#include "bench_app.h"
#include "bench_drawing.h"
#include "gui/bars/selection_bar.h"
#include "gui/canvas/canvas.h"
#include "gui/panels/props/props_panel.h"

namespace {

using namespace vm;

struct Fixture {
    std::unique_ptr<Document> doc = bench::grid_drawing(false);
    QUndoStack undo;
    std::unique_ptr<canvas::Canvas> c;
    std::unique_ptr<panels::PropertiesPanel> page;
    std::unique_ptr<SelectionBar> bar;
    Fixture() {
        c = std::make_unique<canvas::Canvas>(*doc, undo);
        page = std::make_unique<panels::PropertiesPanel>(doc.get(), &undo);
        bar = std::make_unique<SelectionBar>();
        bar->doc = doc.get();
        bar->canvas = c.get();
        bar->undo = &undo;
    }
    // The window's deferred refresh.
    void refresh() {
        page->refresh(std::vector<int>(c->selected.begin(), c->selected.end()));
        bar->refresh();
    }
};

Fixture& fixture() {
    bench::ensure_app();
    static Fixture* f = new Fixture();  // one drawing for all
    return *f;
}

void BM_props_select_all_refresh(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.c->set_selection({});
        f.refresh();
        state.ResumeTiming();
        f.c->run("all");
        f.refresh();
    }
    state.counters["selected"] = static_cast<double>(f.c->selected.size());
}

BENCHMARK(BM_props_select_all_refresh)->Unit(benchmark::kMillisecond);

}  // namespace
