// The modify tools in the canvas (1920 x 1080, the view fitted), each step
// with the frame it paints:
// - trim's hover on the trim benchmark's drawing of 20 000 entities
//   (bench_trim_drawing.h): a mouse move onto another object (hover pick,
//   the trim there, the frame); a repaint with the cursor at rest (counter
//   `trims`: trims computed per step, 0 when the cached result is drawn);
// - offset's side preview of a closed polyline of 5 000 pieces (a gear of
//   1 250 teeth, 0.05 mm) on every mouse move;
// - the divide preview of a 10 000-part count (2 000 points drawn) over a
//   line: a move onto another line (the points made) and a move along the
//   same line (the points kept);
// - a fence across 500 separate lines (500 trims in one undo macro) and the
//   undo of that macro.
// No step renders the drawing but the fence and its undo (counter
// `renders`).
//
//     build/bench/vmbench --benchmark_filter=BM_canvas_mod
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "bench_app.h"
#include "bench_canvas.h"
#include "bench_trim_drawing.h"
#include "engine/modtools/trim_tools.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/modify.h"

namespace {

using namespace vm;

// The canvas fixture on a drawing of its own; points in world millimetres,
// and each frame runs the deferred prompts first.
struct ModFixture : bench::CanvasFixture {
    using CanvasFixture::CanvasFixture;
    void frame() {
        clock->advance(0);  // deferred prompts
        c->repaint();
    }
    void send(QEvent::Type t, Pt world, Qt::MouseButton b = Qt::NoButton, Qt::MouseButtons held = Qt::NoButton) {
        CanvasFixture::send(t, c->to_screen(world), b, held);
    }
    void move(Pt world) { send(QEvent::MouseMove, world); }
};

ModFixture& trim_fixture() {
    static ModFixture* f = new ModFixture(bench::trim_drawing());  // made once: a second or so
    return *f;
}

const modtools::TrimTool* trim_tool(ModFixture& f) {
    return dynamic_cast<const modtools::TrimTool*>(canvas::running_mod(*f.c));
}

void counters(benchmark::State& state, ModFixture& f, std::uint64_t renders0, std::size_t trims0 = 0) {
    state.counters["renders"] =
        benchmark::Counter(static_cast<double>(f.c->scene_renders() - renders0), benchmark::Counter::kAvgIterations);
    if (const auto* t = trim_tool(f))
        state.counters["trims"] =
            benchmark::Counter(static_cast<double>(t->preview_runs() - trims0), benchmark::Counter::kAvgIterations);
}

void BM_canvas_mod_trim_hover_move(benchmark::State& state) {
    ModFixture& f = trim_fixture();
    f.c->command("UT");
    f.frame();
    const auto r0 = f.c->scene_renders();
    const std::size_t t0 = trim_tool(f)->preview_runs();
    std::size_t i = 0;
    for (auto _ : state) {
        f.move(bench::trim_move_points()[i++ % bench::trim_move_points().size()]);
        f.frame();
    }
    counters(state, f, r0, t0);
    f.c->cancel(true);
}
BENCHMARK(BM_canvas_mod_trim_hover_move)->Unit(benchmark::kMillisecond);

void BM_canvas_mod_trim_hover_rest(benchmark::State& state) {
    ModFixture& f = trim_fixture();
    f.c->command("UT");
    f.move(bench::trim_move_points()[17]);
    f.frame();
    const auto r0 = f.c->scene_renders();
    const std::size_t t0 = trim_tool(f)->preview_runs();
    for (auto _ : state) f.frame();
    counters(state, f, r0, t0);
    f.c->cancel(true);
}
BENCHMARK(BM_canvas_mod_trim_hover_rest)->Unit(benchmark::kMillisecond);

// A gear: teeth of four pieces each (flank, arc over the tip, flank, arc at
// the root), radius 400 mm, teeth 1 mm high.
std::unique_ptr<Document> gear_drawing(int teeth) {
    auto doc = std::make_unique<Document>();
    std::vector<Vertex> v;
    const double pitch = 2 * std::numbers::pi / teeth, radius = 400, height = 1;
    const auto at = [](double r, double a) { return Pt{r * std::cos(a), r * std::sin(a)}; };
    for (int i = 0; i < teeth; ++i) {
        const double a = i * pitch;
        const Pt p0 = at(radius, a), p1 = at(radius + height, a + pitch / 4), p2 = at(radius + height, a + pitch / 2),
                 p3 = at(radius, a + 3 * pitch / 4);
        v.push_back({p0.x, p0.y, 0.0});
        v.push_back({p1.x, p1.y, 0.2});
        v.push_back({p2.x, p2.y, 0.0});
        v.push_back({p3.x, p3.y, -0.2});
    }
    doc->add(make<Polyline>(std::move(v), true));
    return doc;
}

void BM_canvas_mod_offset_side_move(benchmark::State& state) {
    ModFixture f(gear_drawing(1250));
    f.c->command("OD");
    f.c->command("0,05");
    f.move({400, 0});
    f.send(QEvent::MouseButtonPress, {400, 0}, Qt::LeftButton, Qt::LeftButton);
    f.send(QEvent::MouseButtonRelease, {400, 0}, Qt::LeftButton);
    f.frame();
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) {
        // Outside and inside in turn: each move a new side point.
        const double r = (i % 2 ? 300.0 : 500.0) + i % 7;
        ++i;
        f.move({r * std::cos(i * 0.01), r * std::sin(i * 0.01)});
        f.frame();
    }
    counters(state, f, r0);
}
BENCHMARK(BM_canvas_mod_offset_side_move)->Unit(benchmark::kMillisecond);

// Two lines 1 000 mm long: their highlight is cheap, so the step shows the
// points and the rings (a long polyline's highlight under the cursor costs
// the frame far more than its points do).
std::unique_ptr<Document> long_lines() {
    auto doc = std::make_unique<Document>();
    doc->add(make<Line>(Pt{0, 0}, Pt{1000, 0}));
    doc->add(make<Line>(Pt{0, 50}, Pt{1000, 50}));
    return doc;
}

// The cursor on the first line, a new point each move; with `other` on
// each line in turn, so that every move makes the points anew.
Pt on_line(int i, bool other) { return {100.0 + (i * 37) % 800, other && i % 2 ? 50.0 : 0.0}; }

void BM_canvas_mod_divide_preview(benchmark::State& state) {
    const bool first = state.range(0) != 0;
    ModFixture f(long_lines());
    f.c->command("DIV");
    f.c->command("10000");
    f.frame();
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) {
        f.move(on_line(i++, first));
        f.frame();
    }
    counters(state, f, r0);
}
BENCHMARK(BM_canvas_mod_divide_preview)->Arg(1)->Arg(0)->ArgName("first")->Unit(benchmark::kMillisecond);

// 500 upright lines 2 mm apart that nothing crosses.
std::unique_ptr<Document> comb_drawing() {
    auto doc = std::make_unique<Document>();
    for (int i = 0; i < 500; ++i) doc->add(make<Line>(Pt{2.0 * i, 0}, Pt{2.0 * i, 100}));
    return doc;
}

void fence(ModFixture& f) {
    f.send(QEvent::MouseButtonPress, {-5, 50}, Qt::LeftButton, Qt::LeftButton);
    f.move({500, 50});
    f.move({1005, 50});
    f.send(QEvent::MouseButtonRelease, {1005, 50}, Qt::LeftButton);
    f.frame();
}

void BM_canvas_mod_fence_500(benchmark::State& state) {
    const bool undo = state.range(0) != 0;
    ModFixture f(comb_drawing());
    f.c->command("UT");
    f.frame();
    const auto r0 = f.c->scene_renders();
    for (auto _ : state) {
        if (undo) state.PauseTiming();
        fence(f);
        if (undo) state.ResumeTiming();
        if (!undo) state.PauseTiming();
        f.undo.undo();
        f.frame();
        if (!undo) state.ResumeTiming();
    }
    state.counters["steps"] = f.undo.count();
    state.counters["renders"] =
        benchmark::Counter(static_cast<double>(f.c->scene_renders() - r0) / 2, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_canvas_mod_fence_500)->Arg(0)->Arg(1)->ArgName("undo")->Unit(benchmark::kMillisecond);

}  // namespace
