// The transform commands on the canvas benchmark's drawing (100 000
// entities, 1920 x 1080, bench_canvas.h): a mouse move while move, copy or
// rotate wait for their second point with 10 000 objects selected (the
// ghost frame; the drawing is not rendered), a mouse move while stretch
// waits for its second point with 5 000 objects in its window (at most 400
// stretched copies and 2000 points looked at), and the commits of a move
// and of a rotation of 10 000 objects (one undo step, one render; the undo
// between rounds is not timed).
//
//     build/bench/vmbench --benchmark_filter=BM_transform
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_canvas.h"

namespace {

using namespace vm;
using Fixture = bench::CanvasFixture;

void select_first(Fixture& f, int n) {
    std::vector<int> ids;
    for (int id = 1; id <= n; ++id) ids.push_back(id);
    f.c->set_selection(ids);
}

void report(benchmark::State& state, Fixture& f, std::uint64_t renders0) {
    state.counters["renders"] =
        benchmark::Counter(static_cast<double>(f.c->scene_renders() - renders0), benchmark::Counter::kAvgIterations);
}

void end(Fixture& f) {
    f.c->cancel(true);
    f.c->set_selection({});
    f.frame();
}

// One mouse move over the drawing and its frame per round; the command ends after.
void mouse_moves(benchmark::State& state, Fixture& f) {
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) f.wander(i++);
    state.counters["selected"] = static_cast<double>(f.c->selected.size());
    report(state, f, r0);
    end(f);
}

// One mouse move and its frame while `cmd` waits for its second point from
// the base (2000, 1250), the middle of the drawing.
void ghost_moves(benchmark::State& state, const char* cmd) {
    Fixture& f = bench::canvas_fixture();
    f.c->fit();
    select_first(f, 10000);
    f.c->command(cmd);
    f.c->command("2000,1250");
    f.frame();
    mouse_moves(state, f);
}
BENCHMARK_CAPTURE(ghost_moves, BM_transform_move_ghost_10000, "M")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ghost_moves, BM_transform_copy_ghost_10000, "CO")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ghost_moves, BM_transform_rotate_ghost_10000, "OB")->Unit(benchmark::kMillisecond);

// Stretch with the window (0,0)-(1000,500): some 5 000 objects in it.
void BM_transform_stretch_move_5000(benchmark::State& state) {
    Fixture& f = bench::canvas_fixture();
    f.c->fit();
    f.c->run("stretch");
    f.c->command("1000,500");
    f.c->command("0,0");
    f.c->command("1000,250");
    f.frame();
    mouse_moves(state, f);
}
BENCHMARK(BM_transform_stretch_move_5000)->Unit(benchmark::kMillisecond);

// The commit of `cmd` on 10 000 objects by the typed second input `value`.
void commits(benchmark::State& state, const char* cmd, const char* value) {
    Fixture& f = bench::canvas_fixture();
    f.c->fit();
    select_first(f, 10000);
    f.frame();
    const auto r0 = f.c->scene_renders();
    for (auto _ : state) {
        f.c->command(cmd);
        f.c->command("2000,1250");
        f.c->command(value);
        f.frame();
        state.PauseTiming();
        f.undo.undo();
        f.frame();
        state.ResumeTiming();
    }
    state.counters["steps"] = static_cast<double>(f.undo.count());
    state.counters["renders"] =
        benchmark::Counter(static_cast<double>(f.c->scene_renders() - r0) / 2, benchmark::Counter::kAvgIterations);
    end(f);
}
BENCHMARK_CAPTURE(commits, BM_transform_move_commit_10000, "M", "10,0")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(commits, BM_transform_rotate_commit_10000, "OB", "5")->Unit(benchmark::kMillisecond);

}  // namespace
