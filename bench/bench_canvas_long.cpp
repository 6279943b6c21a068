// The canvas on a drawing of few but long objects: 100 polylines of 10 000
// vertices each (a million in all), each running across the whole drawing
// as a wave with a jagged edge (1000 x 1140 mm), in a 1920 x 1080 widget.
// What a frame costs with nothing selected and with everything selected:
// select all with its frame, a view change that settles, fitted and zoomed
// in fifty times (where each polyline runs far beyond the view), an idle
// mouse move, and a mouse move while everything is moved. Render times are
// real; the canvas's timers run on a manual clock.
//
//     build/bench/vmbench --benchmark_filter=BM_canvas_long
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "bench_app.h"
#include "bench_canvas.h"
#include "bench_drawing.h"
#include "gui/canvas/canvas.h"

namespace {

using namespace vm;

constexpr int LINES = 100;
constexpr int VERTICES = 10'000;

std::unique_ptr<Document> long_polylines() {
    auto doc = std::make_unique<Document>();
    bench::Lcg g;
    for (int k = 0; k < LINES; ++k) {
        const double phase = g.in(0, 2 * std::numbers::pi);
        std::vector<Vertex> v;
        v.reserve(VERTICES);
        for (int i = 0; i < VERTICES; ++i) {
            const double x = i * 1000.0 / VERTICES;
            const double y = 10.0 * k + 150.0 * std::sin(2 * std::numbers::pi * i / 2500.0 + phase) + g.in(-2, 2);
            v.push_back({x, y, 0.0});
        }
        doc->add(make<Polyline>(std::move(v), false));
    }
    doc->notify();
    return doc;
}

bench::CanvasFixture& fixture() {
    bench::ensure_app();
    static auto* f = new bench::CanvasFixture(long_polylines());  // made once (about a second)
    return *f;
}

// The view of the round: fitted, or zoomed in fifty times about the middle.
void view_of(bench::CanvasFixture& f, bool zoomed) {
    f.c->fit();
    if (zoomed) f.c->zoom_at(QPointF(960, 540), 50.0);
    f.frame();
    f.clock->advance(canvas::SCENE_SETTLE_MS);
    f.frame();
}

void select(bench::CanvasFixture& f, bool all) {
    if (all)
        f.c->run("all");
    else
        f.c->set_selection({});
    f.frame();
}

// A wheel notch (in and out in turn), its frame, the view settling and its
// frame. Arguments: zoomed in, everything selected.
void BM_canvas_long_view_change_settled(benchmark::State& state) {
    bench::CanvasFixture& f = fixture();
    select(f, false);
    view_of(f, state.range(0) != 0);
    select(f, state.range(1) != 0);
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) f.settled_view_change(i++);
    bench::canvas_counters(state, f, r0);
    select(f, false);
}
BENCHMARK(BM_canvas_long_view_change_settled)
    ->ArgNames({"zoomed", "selected"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// Select all and the frame that shows it; between rounds, untimed, half
// of the polylines are selected and then none, so that each round draws
// the highlight anew. Argument: zoomed in.
void BM_canvas_long_select_all(benchmark::State& state) {
    bench::CanvasFixture& f = fixture();
    select(f, false);
    view_of(f, state.range(0) != 0);
    const auto r0 = f.c->scene_renders();
    for (auto _ : state) {
        select(f, true);
        state.PauseTiming();
        std::vector<int> half;
        for (int id : f.c->selected)
            if (id % 2) half.push_back(id);
        f.c->set_selection(half);
        f.frame();
        select(f, false);
        state.ResumeTiming();
    }
    bench::canvas_counters(state, f, r0);
}
BENCHMARK(BM_canvas_long_select_all)->ArgNames({"zoomed"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An idle mouse move over the fitted drawing (hover pick and its
// highlight) and its frame. Argument: everything selected.
void BM_canvas_long_idle_move(benchmark::State& state) {
    bench::CanvasFixture& f = fixture();
    select(f, false);
    view_of(f, false);
    select(f, state.range(0) != 0);
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) f.wander(i++);
    bench::canvas_counters(state, f, r0);
    select(f, false);
}
BENCHMARK(BM_canvas_long_idle_move)->ArgNames({"selected"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A mouse move while everything is moved (M, its base point taken): the
// ghosts of the polylines follow the cursor; the move is cancelled after.
void BM_canvas_long_move_preview(benchmark::State& state) {
    bench::CanvasFixture& f = fixture();
    select(f, false);
    view_of(f, false);
    select(f, true);
    f.c->command("M");
    const QPointF base(960, 540);
    f.click(base);
    f.frame();
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) {
        f.send(QEvent::MouseMove, QPointF(700 + (i * 7) % 500, 300 + (i * 13) % 400), Qt::NoButton, Qt::NoButton);
        f.frame();
        ++i;
    }
    bench::canvas_counters(state, f, r0);
    f.c->cancel(true);
    select(f, false);
}
BENCHMARK(BM_canvas_long_move_preview)->Unit(benchmark::kMillisecond);

}  // namespace
