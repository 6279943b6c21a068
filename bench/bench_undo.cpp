// Moving everything and taking it back on a large drawing, on the canvas of
// the canvas benchmarks (1920 x 1080, real renders): the grid drawing of
// 100 000 cells with a text in every seventh (bench_drawing.h) and a second
// strip of its first 25 000 objects above it, 125 000 objects in all. All
// are selected; a round is the move's commit by typed points (vector
// (10.37; -4.61), which few coordinates survive exactly on the way back)
// and its frame, or Ctrl+Z and its frame, or the redo and its frame; the
// other steps of the cycle are not timed.
//
//     build/bench/vmbench --benchmark_filter=BM_undo_move
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench_canvas.h"

namespace {

using namespace vm;
using Fixture = bench::CanvasFixture;

constexpr int EXTRA = 25000;

std::unique_ptr<Document> drawing_125000() {
    std::unique_ptr<Document> doc = bench::grid_drawing(false, 7);
    std::vector<EntityPtr> copies;
    for (const EntityPtr& e : doc->entities) {
        if (static_cast<int>(copies.size()) == EXTRA) break;
        EntityPtr c = e->clone();
        c->translate(0, bench::ROWS * bench::CELL + 20);
        copies.push_back(std::move(c));
    }
    for (const EntityPtr& c : copies) doc->add(c);
    return doc;
}

Fixture& fixture() {
    bench::ensure_app();
    static Fixture* f = new Fixture(drawing_125000());  // made once (some seconds)
    return *f;
}

// Milliseconds of the step itself (command, change set, its listeners) and
// of the frame after it, summed over the timed rounds.
struct Split {
    double step = 0.0, frame = 0.0;
};

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Runs the step, then the frame, adding their times to `sum` when given.
template <class F>
void timed(Fixture& f, Split* sum, F&& step) {
    auto t0 = std::chrono::steady_clock::now();
    step();
    const double s = ms_since(t0);
    t0 = std::chrono::steady_clock::now();
    f.frame();
    if (sum) {
        sum->step += s;
        sum->frame += ms_since(t0);
    }
}

void select_all(Fixture& f) {
    f.c->run("all");
    f.frame();
}

void move(Fixture& f, Split* sum = nullptr) {
    f.c->command("M");
    f.c->command("1000,1000");
    timed(f, sum, [&] { f.c->command("1010.37,995.39"); });
}

void undo(Fixture& f, Split* sum = nullptr) {
    timed(f, sum, [&] { f.undo.undo(); });
}

void redo(Fixture& f, Split* sum = nullptr) {
    timed(f, sum, [&] { f.undo.redo(); });
}

// Counters: the drawing, and the timed step's split into the step and its frame.
void counters(benchmark::State& state, Fixture& f, const Split& sum) {
    state.counters["objects"] = static_cast<double>(f.doc->entities.size());
    state.counters["selected"] = static_cast<double>(f.c->selected.size());
    state.counters["step_ms"] = benchmark::Counter(sum.step, benchmark::Counter::kAvgIterations);
    state.counters["frame_ms"] = benchmark::Counter(sum.frame, benchmark::Counter::kAvgIterations);
}

void BM_undo_move_all_125000(benchmark::State& state) {
    Fixture& f = fixture();
    select_all(f);
    Split sum;
    for (auto _ : state) {
        move(f, &sum);
        state.PauseTiming();
        undo(f);
        state.ResumeTiming();
    }
    counters(state, f, sum);
}
BENCHMARK(BM_undo_move_all_125000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_undo_move_undo_125000(benchmark::State& state) {
    Fixture& f = fixture();
    select_all(f);
    Split sum;
    for (auto _ : state) {
        state.PauseTiming();
        move(f);
        state.ResumeTiming();
        undo(f, &sum);
    }
    counters(state, f, sum);
}
BENCHMARK(BM_undo_move_undo_125000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_undo_move_redo_125000(benchmark::State& state) {
    Fixture& f = fixture();
    select_all(f);
    move(f);
    undo(f);
    Split sum;
    for (auto _ : state) {
        redo(f, &sum);
        state.PauseTiming();
        undo(f);
        state.ResumeTiming();
    }
    counters(state, f, sum);
}
BENCHMARK(BM_undo_move_redo_125000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
