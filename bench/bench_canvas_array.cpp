// The array's preview in the canvas (1920 x 1080, the view fitted on a
// selection of 25 entities: five rows of a line, a circle, an arc, a
// closed polyline and a line), each step a mouse move and the frame it
// paints:
// - rect_vec: the spacing shown with two points on a 20 × 20 grid (399
//   copies follow the cursor);
// - polar: 400 elements about a clicked centre;
// - holes: a ring of 400 holes at the cursor;
// - grid_100: a 100 × 100 grid typed into the fields (no copies drawn),
//   beside the same frame with no command running (`empty`).
// No step renders the drawing (counter `renders`).
//
//     build/bench/vmbench --benchmark_filter=BM_canvas_array
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_app.h"
#include "bench_canvas.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/modify.h"

namespace {

using namespace vm;

std::unique_ptr<Document> small_part() {
    auto doc = std::make_unique<Document>();
    for (int i = 0; i < 5; ++i) {
        const double y = 2.0 * i;
        doc->add(make<Line>(Pt{0, y}, Pt{3, y}));
        doc->add(make<Circle>(Pt{4.5, y + 0.5}, 0.5));
        doc->add(make<Arc>(Pt{6.5, y + 0.5}, 0.8, 0.0, 180.0));
        doc->add(make<Polyline>(std::vector<Vertex>{{8, y, 0}, {9, y, 0}, {9, y + 1, 0}}, true));
        doc->add(make<Line>(Pt{0, y + 1.5}, Pt{9, y + 1.5}));
    }
    return doc;
}

struct ArrayFixture : bench::CanvasFixture {
    ArrayFixture() : CanvasFixture(small_part()) {
        c->command("all");
        c->command("SZ");
        frame();
    }
    void frame() {
        clock->advance(0);  // deferred prompts
        c->repaint();
    }
    void move(Pt world) { send(QEvent::MouseMove, c->to_screen(world), Qt::NoButton, Qt::NoButton); }
    void click(Pt world) {
        send(QEvent::MouseButtonPress, c->to_screen(world), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, c->to_screen(world), Qt::LeftButton, Qt::NoButton);
    }
    void run(benchmark::State& state) {
        frame();
        const auto r0 = c->scene_renders();
        int i = 0;
        for (auto _ : state) {
            ++i;
            move({12.0 + i % 5, 11.0 + (i * 3) % 7});
            frame();
        }
        state.counters["renders"] =
            benchmark::Counter(static_cast<double>(c->scene_renders() - r0), benchmark::Counter::kAvgIterations);
    }
};

void BM_canvas_array_rect_vec(benchmark::State& state) {
    ArrayFixture f;
    canvas::mod_param(*f.c, "arr_cols", "20x20");
    f.click({0, 0});
    f.run(state);
}
BENCHMARK(BM_canvas_array_rect_vec)->Unit(benchmark::kMillisecond);

void BM_canvas_array_polar(benchmark::State& state) {
    ArrayFixture f;
    f.c->command("B");
    f.c->command("30;5");
    canvas::mod_param(*f.c, "polar_n", "400");
    f.run(state);
}
BENCHMARK(BM_canvas_array_polar)->Unit(benchmark::kMillisecond);

void BM_canvas_array_holes(benchmark::State& state) {
    ArrayFixture f;
    f.c->command("O");
    canvas::mod_param(*f.c, "holes_n", "400");
    canvas::mod_param(*f.c, "holes_d", "0,1");
    canvas::mod_param(*f.c, "holes_pcd", "20");
    f.run(state);
}
BENCHMARK(BM_canvas_array_holes)->Unit(benchmark::kMillisecond);

void BM_canvas_array_grid_100(benchmark::State& state) {
    ArrayFixture f;
    if (state.range(0) == 0)
        f.c->cancel(true);  // the same frame with no command running
    else
        canvas::mod_param(*f.c, "arr_cols", "100x100");
    f.run(state);
}
BENCHMARK(BM_canvas_array_grid_100)->Arg(1)->Arg(0)->ArgName("array")->Unit(benchmark::kMillisecond);

}  // namespace
