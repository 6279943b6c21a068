// A change of many objects as one undo step, through the path the properties
// page takes: everything selected, then a colour chosen in its "Kolor" row
// (one state command per object in one macro), its undo and its redo; beside
// the select all that comes before. Each is timed to the end of what the
// user waits for: the frame (the drawing and the selection's highlight) and
// the page's refresh, as the window does them. The drawing: N objects on a
// grid of 10 mm cells, lines, arcs, circles and polylines in turn, every
// twentieth cell an aligned dimension bound to the line before it, on the
// canvas of the canvas benchmarks (1920 x 1080). The times should grow in
// proportion to N, and the three steps together stay within a few times
// the select all.
//
//     build/bench/vmbench --benchmark_filter=BM_recolour
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bench_canvas.h"
#include "core/model/dimension.h"
#include "gui/panels/props/props_panel.h"
#include "gui/widgets/color_picker.h"

namespace {

using namespace vm;

std::unique_ptr<Document> recolour_drawing(int n) {
    auto doc = std::make_unique<Document>();
    doc->ensure_layer("KONTUR", 1);
    doc->ensure_layer("WYMIARY", 4);
    const int cols = 1000;
    bench::Lcg g;
    int last_line = 0;
    for (int i = 0; i < n; ++i) {
        const double x0 = (i % cols) * bench::CELL, y0 = (i / cols) * bench::CELL;
        const Pt c{x0 + bench::CELL / 2, y0 + bench::CELL / 2};
        EntityPtr e;
        if (i % 20 == 19 && last_line) {
            const auto& l = static_cast<const Line&>(*doc->entities.get(last_line));
            auto d = make<Dimension>(DimKind::Aligned);
            d->p1 = l.p1;
            d->p2 = l.p2;
            d->loc = {l.p1.x, l.p1.y - 3};
            d->assoc.set("p1", Binding{last_line, "p1"});
            d->assoc.set("p2", Binding{last_line, "p2"});
            d->layer = "WYMIARY";
            e = d;
        } else {
            switch (i % 4) {
                case 0:
                    e = make<Line>(Pt{x0 + g.in(0, 3), y0 + g.in(0, 8)}, Pt{x0 + g.in(5, 9), y0 + g.in(0, 8)});
                    break;
                case 1: {
                    const double a0 = g.in(0, 360);
                    e = make<Arc>(c, g.in(2, 4.5), a0, a0 + g.in(30, 300));
                    break;
                }
                case 2: e = make<Circle>(c, g.in(1, 4.5)); break;
                default:
                    e = make<Polyline>(
                        std::vector<Vertex>{
                            {x0 + 1, y0 + 1, 0.0}, {x0 + 8, y0 + g.in(1, 9), 0.4}, {x0 + g.in(1, 9), y0 + 8, 0.0}},
                        false);
                    break;
            }
            e->layer = "KONTUR";
        }
        const int id = doc->add(e);
        if (e->kind() == Kind::Line) last_line = id;
    }
    doc->notify();
    return doc;
}

struct Fixture {
    bench::CanvasFixture canvas;
    panels::PropertiesPanel page;
    explicit Fixture(int n) : canvas(recolour_drawing(n)), page(canvas.doc.get(), &canvas.undo) {}
    // The window's deferred refresh after a selection change or a step.
    void refresh() { page.refresh(std::vector<int>(canvas.c->selected.begin(), canvas.c->selected.end())); }
    // What the user waits for after each step: the frame (the drawing and
    // the highlight of the selection) and the page.
    void step_ends() {
        canvas.frame();
        refresh();
    }
    // A colour chosen in the page's row, as a user's choice reaches it.
    void choose(std::int64_t aci) {
        auto* combo = page.findChild<widgets::ColorCombo*>("props_color");
        if (!combo) return;
        const int i = combo->findData(static_cast<qint64>(aci));
        emit combo->activated(i);
    }
};

Fixture& fixture(int n) {
    bench::ensure_app();
    // One drawing at a time (a million objects take their memory), never
    // destroyed at exit: among the statics it would outlive its devices.
    static Fixture* f = nullptr;
    static int size = 0;
    if (!f || size != n) {
        delete f;
        f = nullptr;
        f = new Fixture(n);
        size = n;
    }
    return *f;
}

double ms_of(const std::function<void()>& step) {
    const auto t0 = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_recolour(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    double select = 0, recolour = 0, undo = 0, redo = 0;
    std::int64_t aci = 1;
    for (auto _ : state) {
        state.PauseTiming();
        f.canvas.c->set_selection({});
        f.refresh();
        state.ResumeTiming();
        select += ms_of([&] {
            f.canvas.c->run("all");
            f.step_ends();
        });
        aci = aci == 1 ? 3 : 1;  // every object changes
        recolour += ms_of([&] {
            f.choose(aci);
            f.step_ends();
        });
        undo += ms_of([&] {
            f.canvas.undo.undo();
            f.step_ends();
        });
        redo += ms_of([&] {
            f.canvas.undo.redo();
            f.step_ends();
        });
        state.PauseTiming();
        f.canvas.undo.clear();  // the step's states let go outside the timing
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(f.canvas.doc->entities.size());
    state.counters["select_all_ms"] = select / n;
    state.counters["recolour_ms"] = recolour / n;
    state.counters["undo_ms"] = undo / n;
    state.counters["redo_ms"] = redo / n;
    state.counters["ratio"] = (recolour + undo + redo) / select;
}
BENCHMARK(BM_recolour)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
