// The dimension commands on the canvas benchmark's drawing of 100 000
// entities (bench_canvas.h): a mouse move while a linear dimension waits for
// its location (the dimension built at the cursor, attached and drawn as the
// preview, one frame) and one click of a chain dimension (its undo step, the
// index and renderer following it, the frame with its one render).
//
//     build/bench/vmbench --benchmark_filter=BM_canvas_dim
#include <benchmark/benchmark.h>

#include "bench_canvas.h"

namespace {

using namespace vm;
using bench::canvas_counters;
using bench::cell_centre;
using Fixture = bench::CanvasFixture;

Fixture& fixture() { return bench::canvas_fixture(); }

void BM_canvas_dim_location_move(benchmark::State& state) {
    Fixture& f = fixture();
    f.c->fit();
    f.frame();
    f.c->run("dim:linear");
    f.c->command("1005;1005");
    f.c->command("1205;1105");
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
    f.c->cancel(true);
    f.frame();
}
BENCHMARK(BM_canvas_dim_location_move)->Unit(benchmark::kMillisecond);

void BM_canvas_dim_chain_click(benchmark::State& state) {
    Fixture& f = fixture();
    f.c->fit();
    f.frame();
    const int undo0 = f.undo.index();
    f.c->run("dim:continue");
    f.c->command("1005;1005");
    f.c->command("1055;1005");
    f.c->command("10");  // the first dimension starts the chain
    f.frame();
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) {
        ++i;
        const QPointF at = cell_centre(f, 110 + i % 250, 100 + (i * 7) % 100);
        f.click(at);
        f.frame();
    }
    canvas_counters(state, f, r0);
    f.c->cancel(true);
    while (f.undo.index() > undo0) f.undo.undo();
    f.frame();
}
BENCHMARK(BM_canvas_dim_chain_click)->Unit(benchmark::kMillisecond);

}  // namespace
