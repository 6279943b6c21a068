// Steps of the real main window on the mixed drawing (bench_mixed_drawing.h,
// 125 000 entities), each timed from its input to the next idle frame: the
// event loop runs, with the window's own timers on the real clock, until
// the canvas has painted what the step shows and nothing is left to do.
// Offscreen by default; with QT_QPA_PLATFORM=xcb and a DISPLAY (Xvfb) the
// frames go to a real display.
//
// - select all (the action of Ctrl+A): `painted_ms` until the canvas has
//   painted the selection, the time itself until the window is idle (the
//   properties page and the selection bar refreshed);
// - a settled view change (a wheel notch, then the view settles after
//   SCENE_SETTLE_MS and is rendered at the new level): the time beyond the
//   settle delay until the new frame is painted and the window is idle;
// - moving everything: the second point of M with all selected, and its
//   Ctrl+Z, each until the moved (or restored) drawing is painted and the
//   window is idle;
// - the first frame of the empty window: built, shown, polished and painted.
//
//     build/bench/vmbench --benchmark_filter=BM_window_step
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QUndoStack>
#include <QWheelEvent>

#include "bench_canvas.h"
#include "bench_mixed_drawing.h"
#include "bench_window.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/scene_cache.h"
#include "gui/mainwindow/actions.h"
#include "gui/mainwindow/doc_tab.h"

namespace {

using namespace vm;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0, Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - t0).count();
}

// Runs the event loop from an input to the next idle frame of one canvas:
// until the canvas has painted (when `renders` is set: a frame in which the
// drawing was rendered that many times more) and then the loop has nothing
// left to do. A paint ends with the first event after it (other widgets'
// paints, the flush, deferred work).
class IdleFrame : public QObject {
public:
    explicit IdleFrame(canvas::Canvas& c) : c_(c) {
        qApp->installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (painting_) mark_painted();
            if (waiting_ && painted_) {
                idle_ = Clock::now();
                loop_.quit();
            }
        });
    }
    ~IdleFrame() override { qApp->removeEventFilter(this); }

    struct Times {
        double painted = 0.0;  // ms from the input to the end of the canvas's paint
        double idle = 0.0;     // ms from the input until nothing is left to do
    };

    // Plays `input` and waits; `renders`: scene renders the frame waits for.
    template <class Input>
    Times run(Input&& input, std::uint64_t renders = 0) {
        renders_goal_ = c_.scene_renders() + renders;
        painted_ = painting_ = false;
        waiting_ = true;
        const Clock::time_point t0 = Clock::now();
        input();
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop_, &QEventLoop::quit);
        guard.start(20000);
        loop_.exec();
        waiting_ = false;
        return {ms_since(t0, painted_at_), ms_since(t0, idle_)};
    }

    // Runs the loop until nothing is left to do (untimed settling between rounds).
    void settle() {
        run([] {});
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (painting_) mark_painted();
        if (waiting_ && o == &c_ && e->type() == QEvent::Paint) painting_ = true;
        return false;
    }

private:
    void mark_painted() {
        painting_ = false;
        // The first paint that shows the step counts: paints after it (as
        // the loop winds down) would push the time past the idle one.
        if (painted_) return;
        // The render happens inside the paint: the goal is checked once it is over.
        if (c_.scene_renders() < renders_goal_) return;
        painted_ = true;
        painted_at_ = Clock::now();
    }

    canvas::Canvas& c_;
    QEventLoop loop_;
    bool waiting_ = false, painting_ = false, painted_ = false;
    std::uint64_t renders_goal_ = 0;
    Clock::time_point painted_at_, idle_;
};

struct WindowFixture {
    std::unique_ptr<MainWindow, bench::Closing> w = bench::window();
    std::unique_ptr<IdleFrame> idle;
    WindowFixture() {
        w->resize(1920, 1080);
        w->show();
        // The drawing goes into the first tab as the open flow puts a file there.
        const std::unique_ptr<Document> d = bench::mixed_drawing();
        w->undo().clear();
        w->canvas().selected.clear();
        w->doc().replace_contents(*d);
        w->canvas().fit();
        w->update_tab_label(w->tab());
        idle = std::make_unique<IdleFrame>(w->canvas());
        idle->run([] {}, 1);
    }
};

WindowFixture& fixture() {
    bench::ensure_app();
    static auto* f = new WindowFixture();  // made once per process (about a second), never torn down
    return *f;
}

void BM_window_step_select_all(benchmark::State& state) {
    WindowFixture& f = fixture();
    double painted = 0.0;
    const auto r0 = f.w->canvas().scene_renders();
    for (auto _ : state) {
        // Another large selection shown first: the highlight of all is drawn
        // anew each round (a canvas keeps the image of its last one).
        bench::show_other_selection(f.w->canvas());
        f.idle->settle();
        f.w->canvas().set_selection({});
        f.idle->settle();
        const IdleFrame::Times t = f.idle->run([&] { f.w->acts().a_all->trigger(); });
        painted += t.painted;
        state.SetIterationTime(t.idle / 1000.0);
    }
    state.counters["painted_ms"] = benchmark::Counter(painted, benchmark::Counter::kAvgIterations);
    state.counters["selected"] = static_cast<double>(f.w->canvas().selected.size());
    state.counters["renders"] = static_cast<double>(f.w->canvas().scene_renders() - r0);
    f.w->canvas().set_selection({});
    f.idle->settle();
}
BENCHMARK(BM_window_step_select_all)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_window_step_view_change_settled(benchmark::State& state) {
    WindowFixture& f = fixture();
    canvas::Canvas& c = f.w->canvas();
    c.fit();
    f.idle->run([] {}, 1);
    double painted = 0.0;
    int i = 0;
    for (auto _ : state) {
        const QPointF at(c.width() / 2.0, c.height() / 2.0);
        const IdleFrame::Times t = f.idle->run(
            [&] {
                QWheelEvent e(at, c.mapToGlobal(at), QPoint(), QPoint(0, (i++ % 2) ? -120 : 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(&c, &e);
            },
            1);
        painted += t.painted - canvas::SCENE_SETTLE_MS;
        state.SetIterationTime((t.idle - canvas::SCENE_SETTLE_MS) / 1000.0);
    }
    state.counters["painted_ms"] = benchmark::Counter(painted, benchmark::Counter::kAvgIterations);
    state.counters["last_render_ms"] = c.scene.scene ? c.scene.scene->ms : 0.0;
}
BENCHMARK(BM_window_step_view_change_settled)->UseManualTime()->Unit(benchmark::kMillisecond);

// Moving everything and taking it back: with all selected (Ctrl+A), M and
// its base point, the second point typed is the step timed (to the frame
// painted with the moved drawing and the window idle); its Ctrl+Z (the undo
// action) is timed likewise into the undo counters.
void BM_window_step_move_all(benchmark::State& state) {
    WindowFixture& f = fixture();
    canvas::Canvas& c = f.w->canvas();
    c.fit();
    f.idle->run([&] { f.w->acts().a_all->trigger(); }, 1);
    double painted = 0.0, undo_painted = 0.0, undo_idle = 0.0;
    for (auto _ : state) {
        c.command("M");
        c.command("1000,1000");
        f.idle->settle();
        const IdleFrame::Times t = f.idle->run([&] { c.command("1010.37,995.39"); }, 1);
        painted += t.painted;
        state.SetIterationTime(t.idle / 1000.0);
        const IdleFrame::Times u = f.idle->run([&] { f.w->acts().a_undo->trigger(); }, 1);
        undo_painted += u.painted;
        undo_idle += u.idle;
    }
    state.counters["painted_ms"] = benchmark::Counter(painted, benchmark::Counter::kAvgIterations);
    state.counters["undo_painted_ms"] = benchmark::Counter(undo_painted, benchmark::Counter::kAvgIterations);
    state.counters["undo_idle_ms"] = benchmark::Counter(undo_idle, benchmark::Counter::kAvgIterations);
    state.counters["selected"] = static_cast<double>(c.selected.size());
    c.set_selection({});
    f.idle->settle();
}
BENCHMARK(BM_window_step_move_all)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The empty window from its making to its first idle frame.
void BM_window_step_first_frame(benchmark::State& state) {
    bench::ensure_app();
    double built = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        auto w = bench::window();
        const Clock::time_point t1 = Clock::now();
        w->resize(1920, 1080);
        IdleFrame idle(w->canvas());
        const IdleFrame::Times t = idle.run([&] { w->show(); });
        built += ms_since(t0, t1);
        state.SetIterationTime((ms_since(t0, t1) + t.idle) / 1000.0);
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["built_ms"] = benchmark::Counter(built, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_window_step_first_frame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
