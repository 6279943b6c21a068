// The canvas on the mixed drawing of 125 000 entities
// (bench_mixed_drawing.h) in a 1920 x 1080 widget: what one pan step, one wheel
// step, one selection change and one idle mouse move cost, each with the
// frame it paints, and how many times the drawing itself is rendered for
// them (counter `renders` per step); then the drawing commands: a mouse move
// while a polyline is drawn, one drawn segment, and the paste of 20 000
// entities (its preview per move, its placement). Render times are real; the canvas's
// timers run on a manual clock, so "the view settles" is a step of its own.
//
//     build/bench/vmbench --benchmark_filter=BM_canvas
#include <benchmark/benchmark.h>

#include <memory>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUndoStack>
#include <QWheelEvent>

#include "bench_app.h"
#include "bench_canvas.h"
#include "bench_drawing.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/clipboard.h"

namespace {

using namespace vm;

using Fixture = bench::CanvasFixture;

using bench::canvas_counters;
using bench::cell_centre;

Fixture& fixture() { return bench::canvas_fixture(); }

// A middle-button pan by 10 px per step: while the view moves, a drawing
// slower than 35 ms is shown from its last image scaled.
void BM_canvas_pan_step(benchmark::State& state) {
    Fixture& f = fixture();
    f.c->fit();
    f.frame();
    const auto r0 = f.c->scene_renders();
    QPointF at(900, 500);
    f.send(QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
    for (auto _ : state) {
        at += QPointF(10, 0);
        if (at.x() > 1500) at.setX(300);
        f.send(QEvent::MouseMove, at, Qt::NoButton, Qt::MiddleButton);
        f.frame();
    }
    f.send(QEvent::MouseButtonRelease, at, Qt::MiddleButton, Qt::NoButton);
    canvas_counters(state, f, r0);
    f.clock->advance(canvas::SCENE_SETTLE_MS);
}
BENCHMARK(BM_canvas_pan_step)->Unit(benchmark::kMillisecond);

// One wheel notch in or out at the cursor.
void BM_canvas_wheel_step(benchmark::State& state) {
    Fixture& f = fixture();
    f.c->fit();
    f.frame();
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) {
        const QPointF at(960, 540);
        QWheelEvent e(at, f.c->mapToGlobal(at), QPoint(), QPoint(0, (i++ % 2) ? -120 : 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.c.get(), &e);
        f.frame();
    }
    canvas_counters(state, f, r0);
    f.clock->advance(canvas::SCENE_SETTLE_MS);
}
BENCHMARK(BM_canvas_wheel_step)->Unit(benchmark::kMillisecond);

// A view change followed by the settling: one render per change.
void BM_canvas_view_change_settled(benchmark::State& state) {
    Fixture& f = fixture();
    f.c->fit();
    f.frame();
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) f.settled_view_change(i++);
    canvas_counters(state, f, r0);
}
BENCHMARK(BM_canvas_view_change_settled)->Unit(benchmark::kMillisecond);

// A click that selects another entity: pick, selection, the frame with the
// selection and its grips; the drawing is not rendered.
void BM_canvas_selection_change(benchmark::State& state) {
    Fixture& f = fixture();
    f.c->fit();
    f.frame();
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) {
        // The lines of the first cells of the middle row, in turn.
        const int n = (bench::ROWS / 2) * bench::COLS + 4 * (i++ % 50);
        const Entity* e = f.doc->entities.get(n + 1);
        const Box b = e ? e->bbox() : Box{};
        const QPointF at = f.c->to_screen({(b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2});
        f.send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        f.send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        f.frame();
    }
    state.counters["selected"] = static_cast<double>(f.c->selected.size());
    canvas_counters(state, f, r0);
}
BENCHMARK(BM_canvas_selection_change)->Unit(benchmark::kMillisecond);

// Select all: every visible entity selected (the command of Ctrl+A) and the
// frame that shows them highlighted; the drawing is not rendered. Between
// rounds, untimed, another large selection is shown and then emptied, so
// the highlight of all is drawn anew each round (a canvas keeps the image
// of its last large selection).
void BM_canvas_select_all(benchmark::State& state) {
    Fixture& f = fixture();
    f.c->fit();
    f.frame();
    const auto r0 = f.c->scene_renders();
    for (auto _ : state) {
        f.c->run("all");
        f.frame();
        state.PauseTiming();
        state.counters["selected"] = static_cast<double>(f.c->selected.size());
        bench::show_other_selection(*f.c);
        f.frame();
        f.c->set_selection({});
        f.frame();
        state.ResumeTiming();
    }
    canvas_counters(state, f, r0);
}
BENCHMARK(BM_canvas_select_all)->Unit(benchmark::kMillisecond);

// An idle mouse move: world point, hover pick, the frame.
void BM_canvas_idle_move(benchmark::State& state) {
    Fixture& f = fixture();
    f.c->fit();
    f.frame();
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) f.wander(i++);
    canvas_counters(state, f, r0);
}
BENCHMARK(BM_canvas_idle_move)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A mouse move while a polyline of three points is drawn: object snap
// (with the last point as the base of perpendicular and tangent snaps),
// polar and tracking, the preview figure, the value boxes, the frame. The
// drawing is not rendered.
void BM_canvas_draw_polyline_move(benchmark::State& state) {
    Fixture& f = fixture();
    f.c->fit();
    f.frame();
    f.c->command("PL");
    for (int k = 0; k < 3; ++k) {
        const QPointF at = cell_centre(f, 100 + 20 * k, 100 + 10 * (k % 2));
        f.click(at);
    }
    f.frame();
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) {
        const QPointF at(700 + (i * 7) % 900, 200 + (i * 13) % 600);
        ++i;
        f.send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        f.frame();
    }
    canvas_counters(state, f, r0);
    f.c->cancel(true);  // the polyline is added quietly
    f.undo.undo();
    f.frame();
}
BENCHMARK(BM_canvas_draw_polyline_move)->Unit(benchmark::kMillisecond);

// One segment of the line tool: the click, its undo step, the spatial index
// and renderer following the change set, and the frame with the one render.
void BM_canvas_draw_segment(benchmark::State& state) {
    Fixture& f = fixture();
    f.c->fit();
    f.frame();
    const int undo0 = f.undo.index();
    f.c->command("L");
    f.send(QEvent::MouseButtonPress, cell_centre(f, 50, 50), Qt::LeftButton, Qt::LeftButton);
    f.send(QEvent::MouseButtonRelease, cell_centre(f, 50, 50), Qt::LeftButton, Qt::NoButton);
    f.frame();
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) {
        ++i;
        const QPointF at = cell_centre(f, 50 + (i * 3) % 300, 50 + (i * 7) % 150);
        f.send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        f.send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        f.frame();
    }
    canvas_counters(state, f, r0);
    f.c->cancel(true);
    while (f.undo.index() > undo0) f.undo.undo();
    f.frame();
}
BENCHMARK(BM_canvas_draw_segment)->Unit(benchmark::kMillisecond);

// The first 20 000 entities (a fifth of the drawing) copied.
void copy_20000(Fixture& f) {
    std::vector<int> ids;
    for (int id = 1; id <= 20000; ++id) ids.push_back(id);
    f.c->set_selection(ids);
    canvas::clip_copy(*f.c);
    f.c->set_selection({});
}

// The paste of 20 000 entities following the cursor: one mouse move and
// the frame with the entities drawn at the cursor. No scene render.
void BM_canvas_paste_preview_20000(benchmark::State& state) {
    Fixture& f = fixture();
    f.c->fit();
    f.frame();
    copy_20000(f);
    canvas::clip_paste(*f.c);
    f.frame();
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) {
        const QPointF at(300 + (i * 7) % 900, 300 + (i * 13) % 500);
        ++i;
        f.send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        f.frame();
    }
    canvas_counters(state, f, r0);
    f.c->cancel(true);
    f.frame();
}
BENCHMARK(BM_canvas_paste_preview_20000)->Unit(benchmark::kMillisecond);

// Placing the 20 000 pasted entities at a typed point: the clones, the undo
// step, the index and the frame with its render (the undo between rounds is
// not timed).
void BM_canvas_paste_place_20000(benchmark::State& state) {
    Fixture& f = fixture();
    f.c->fit();
    f.frame();
    copy_20000(f);
    const auto r0 = f.c->scene_renders();
    for (auto _ : state) {
        canvas::clip_paste(*f.c);
        f.c->command("1000;3000");
        f.frame();
        state.PauseTiming();
        f.undo.undo();
        f.c->set_selection({});
        f.frame();
        state.ResumeTiming();
    }
    state.counters["renders"] =
        benchmark::Counter(static_cast<double>(f.c->scene_renders() - r0) / 2, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_canvas_paste_place_20000)->Unit(benchmark::kMillisecond);

}  // namespace
