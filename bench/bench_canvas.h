// The canvas of the canvas benchmarks: the mixed drawing of 125 000 entities
// (bench_mixed_drawing.h: lines, arcs, circles, polylines, texts and
// expanded block references) in a 1920 x 1080 widget with its own undo
// stack, made once per process and shared by every benchmark file that
// drives a canvas (each leaves the drawing as it found it). Render times
// are real; the canvas's timers run on a manual clock.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QUndoStack>
#include <QWheelEvent>

#include "bench_app.h"
#include "bench_drawing.h"
#include "bench_mixed_drawing.h"
#include "gui/canvas/canvas.h"

namespace vm::bench {

struct CanvasFixture {
    std::unique_ptr<Document> doc;
    QUndoStack undo;
    std::shared_ptr<RealClock> clock = std::make_shared<RealClock>();
    std::unique_ptr<canvas::Canvas> c;
    explicit CanvasFixture(std::unique_ptr<Document> d = mixed_drawing()) : doc(std::move(d)) {
        ensure_app();
        c = std::make_unique<canvas::Canvas>(*doc, undo, nullptr, clock);
        c->resize(1920, 1080);
        c->show();
        QCoreApplication::processEvents();
        clock->advance(0);
        c->fit();
        frame();
    }
    ~CanvasFixture() { c.reset(); }
    void frame() { c->repaint(); }
    void send(QEvent::Type t, QPointF at, Qt::MouseButton b, Qt::MouseButtons held, Qt::KeyboardModifiers m = {}) {
        QMouseEvent e(t, at, c->mapToGlobal(at), b, held, m);
        QCoreApplication::sendEvent(c.get(), &e);
    }
    // A left click where the mouse was moved to first, as a hand clicks.
    void click(QPointF at) {
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    // Round i of settled view changes: a wheel notch in or out (in turn) at
    // the middle, its frame, then the view settles and is painted.
    void settled_view_change(int i) {
        const QPointF at(960, 540);
        QWheelEvent e(at, c->mapToGlobal(at), QPoint(), QPoint(0, (i % 2) ? -120 : 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(c.get(), &e);
        frame();
        clock->advance(canvas::SCENE_SETTLE_MS);
        frame();
    }
    // Round i of a mouse wandering over the drawing: one move and its frame.
    void wander(int i) {
        send(QEvent::MouseMove, QPointF(300 + (i * 7) % 1300, 200 + (i * 13) % 700), Qt::NoButton, Qt::NoButton);
        frame();
    }
};

inline CanvasFixture& canvas_fixture() {
    ensure_app();
    static CanvasFixture* f = new CanvasFixture();  // one drawing for all: made once (about a second)
    return *f;
}

// The counters of a canvas benchmark: scene renders per round and the last
// render's time.
inline void canvas_counters(benchmark::State& state, CanvasFixture& f, std::uint64_t renders0) {
    state.counters["renders"] =
        benchmark::Counter(static_cast<double>(f.c->scene_renders() - renders0), benchmark::Counter::kAvgIterations);
    state.counters["last_render_ms"] = f.c->scene.scene ? f.c->scene.scene->ms : 0.0;
}

// A large selection other than all: the first thousand entities, so the
// canvas's image of its last large selection is not the one of all.
inline void show_other_selection(canvas::Canvas& c) {
    std::vector<int> ids;
    for (int id = 1; id <= 1000; ++id) ids.push_back(id);
    c.set_selection(ids);
}

// The pixel of the middle of a cell of the drawing's grid.
inline QPointF cell_centre(CanvasFixture& f, int col, int row) {
    return f.c->to_screen({(col + 0.5) * CELL, (row + 0.5) * CELL});
}

}  // namespace vm::bench
