// The canvas on the mixed drawing (bench_mixed_drawing.h: 125 000 entities,
// 15 000 of them texts, 30 000 from expanded block references) in a
// 1920 x 1080 widget. A settled view change (wheel notch, then the view
// settles: one render at the new level), the opening of the drawing in a
// shown canvas (the drawing taken over, the view fitted, the events
// processed as the program does: counter `renders`), and the first view of
// a tenth of the drawing's area of a drawing just opened (the index made,
// nothing drawn yet).
//
//     build/bench/vmbench --benchmark_filter=BM_canvas_texts
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "bench_app.h"
#include "bench_canvas.h"
#include "bench_drawing.h"
#include "bench_mixed_drawing.h"
#include "core/model/spatial_index.h"
#include "gui/canvas/canvas.h"
#include "render/renderer.h"

namespace {

using namespace vm;

bench::CanvasFixture& fixture() { return bench::canvas_fixture(); }

// A wheel notch in or out, then the view settles: one render per change.
void BM_canvas_texts_view_change_settled(benchmark::State& state) {
    bench::CanvasFixture& f = fixture();
    f.c->fit();
    f.frame();
    const auto r0 = f.c->scene_renders();
    int i = 0;
    for (auto _ : state) f.settled_view_change(i++);
    bench::canvas_counters(state, f, r0);
}
BENCHMARK(BM_canvas_texts_view_change_settled)->Unit(benchmark::kMillisecond);

// Opening: a shown canvas of an empty drawing takes the new drawing over
// and fits it, then the events run until nothing waits; `renders` counts
// the scene renders this makes (the drawing itself is made outside the
// timing).
void BM_canvas_texts_open(benchmark::State& state) {
    bench::ensure_app();
    bench::CanvasFixture f(std::make_unique<Document>());
    std::uint64_t renders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Document> nd = bench::mixed_drawing();
        f.c->renderer.clear_cache();
        const auto r0 = f.c->scene_renders();
        state.ResumeTiming();
        f.doc->replace_contents(*nd);
        f.c->fit();
        for (int k = 0; k < 3; ++k) {
            QCoreApplication::processEvents();
            f.clock->advance(0);
        }
        renders += f.c->scene_renders() - r0;
        state.PauseTiming();
        nd.reset();
        state.ResumeTiming();
    }
    state.counters["renders"] = benchmark::Counter(static_cast<double>(renders), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_canvas_texts_open)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first view of a tenth of the drawing's area (1/sqrt(10) of its width
// and height around the middle) of a drawing just read: its index made from
// the entities' boxes, a renderer with empty caches, the fast drawing.
void BM_canvas_texts_first_tenth(benchmark::State& state) {
    bench::ensure_app();
    constexpr int W = 1920, H = 1080;
    const Box view = bench::middle_box(1.0 / std::sqrt(10.0));
    const double s = std::min(W / (view.xmax - view.xmin), H / (view.ymax - view.ymin));
    const double cx = (view.xmin + view.xmax) / 2, cy = (view.ymin + view.ymax) / 2;
    const QTransform xf(s, 0, 0, -s, W / 2.0 - s * cx, H / 2.0 + s * cy);
    const Box vp{cx - W / 2.0 / s, cy - H / 2.0 / s, cx + W / 2.0 / s, cy + H / 2.0 / s};
    RenderStyle style;
    style.fast = true;
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    double index_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Document> doc = bench::mixed_drawing();
        img.fill(style.bg);
        state.ResumeTiming();
        {
            const auto t0 = std::chrono::steady_clock::now();
            SpatialIndex index(*doc);
            index_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            Renderer r;
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing, true);
            r.render_document(p, *doc, xf, style, vp, nullptr, &index);
        }
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    // Of the time, the index's making: nothing now that it reads the drawing
    // at its first question (the render's culling then walks the drawing,
    // boxing every entity, and the index is built at the next question).
    state.counters["index_ms"] = benchmark::Counter(index_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_canvas_texts_first_tenth)->Unit(benchmark::kMillisecond)->Iterations(5);

// The boxes of a drawing just read, worked out on every processor before
// its first view: 110 000 curves and lines by arithmetic, 15 000 texts by
// measuring their lines. `split` 0 makes them on the calling thread
// alone, one entity after another, for the split's gain.
void BM_canvas_texts_boxes(benchmark::State& state) {
    bench::ensure_app();
    const bool split = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Document> doc = bench::mixed_drawing();
        state.ResumeTiming();
        if (split) {
            doc->prime_boxes(Entity::Prime::WithTexts);
        } else {
            for (const EntityPtr& e : doc->entities.storage())
                if (e) e->prime_bbox(Entity::Prime::WithTexts);
        }
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_canvas_texts_boxes)->ArgName("split")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
