// The renderer on a generated drawing of 100 000 entities (lines, arcs,
// circles, polylines with arc segments) drawn into a 1920 x 1080 image: the
// whole drawing; a view of a tenth of its area (1 / sqrt(10) of its width and
// height around the middle, about 10 000 entities in sight); and a view
// zoomed in ten times (a tenth of its width and height, about 1 000 entities
// in sight). Each with the full and the fast (level-of-detail) drawing that
// the canvas uses, antialiased as the canvas draws, culled by the view's
// world box as the canvas culls. The caches are warm except in the `cold`
// runs, which clear them before every picture (the first paint after a file
// is loaded); the `aliased` runs draw without antialiasing (the canvas's
// switch); the `index` runs cull through a spatial index of the drawing
// instead of the walk over it (also zoomed in a hundred times, where the
// walk is most of the time). The drawing is made by bench_drawing.h. The
// counters: entities in sight, segments stroked and (fast) entities drawn
// as one dot.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <QtGlobal>

#include "bench_app.h"
#include "bench_drawing.h"
#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/model/spatial_index.h"
#include "render/fonts.h"
#include "render/renderer.h"

namespace {

using namespace vm;

constexpr int W = 1920;
constexpr int H = 1080;
using bench::CELL;
using bench::COLS;
using bench::ROWS;

void ensure_app() { bench::ensure_app(); }

// The transform that shows `frac` of the drawing's width and height around
// its middle, and the world box it shows.
struct View {
    QTransform xf;
    Box box;
};

View view_of(double frac) {
    const double ww = COLS * CELL * frac;
    const double wh = ROWS * CELL * frac;
    const double s = std::min(W / ww, H / wh);
    const double cx = COLS * CELL / 2;
    const double cy = ROWS * CELL / 2;
    View v;
    v.xf = QTransform(s, 0, 0, -s, W / 2.0 - s * cx, H / 2.0 + s * cy);
    v.box = {cx - W / 2.0 / s, cy - H / 2.0 / s, cx + W / 2.0 / s, cy + H / 2.0 / s};
    return v;
}

void BM_render(benchmark::State& state, double frac, bool fast, bool cold, bool antialias = true,
               bool spread = false, bool indexed = false) {
    ensure_app();
    Document& doc = bench::the_grid_drawing(spread);
    const View v = view_of(frac);
    RenderStyle style;
    style.fast = fast;
    Renderer r;
    std::unique_ptr<SpatialIndex> index;
    if (indexed) index = std::make_unique<SpatialIndex>(doc);
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    auto picture = [&] {
        img.fill(style.bg);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, antialias);
        r.render_document(p, doc, v.xf, style, v.box, nullptr, index.get());
    };
    picture();  // warm the caches
    for (auto _ : state) {
        if (cold) r.clear_cache();
        picture();
        benchmark::ClobberMemory();
    }
    // What the picture holds: entities in sight and the segments drawn.
    std::size_t shown = 0;
    std::size_t segments = 0;
    std::vector<QPointF> pts;
    // Fast drawing draws an entity within a dot's box as one point (no
    // segment), else the chords of its paths.
    const double tol = lod_tolerance(lod_level(transform_scale(v.xf)));
    const double dot = tol * (LOD_DOT_PX / LOD_TOL_PX);
    std::size_t dots = 0;
    for (const EntityPtr& e : doc.entities) {
        const Box b = e->bbox();
        if (!geom::bbox_intersects(b, v.box)) continue;
        ++shown;
        if (fast && b.xmax - b.xmin <= dot && b.ymax - b.ymin <= dot) {
            ++dots;
            continue;
        }
        for (const Path& path : *e->paths()) {
            pts.clear();
            if (fast)
                chord_path(path, tol, pts);
            else
                pts.resize(path.size());
            if (!pts.empty()) segments += pts.size() - 1;
        }
    }
    state.counters["dots"] = static_cast<double>(dots);
    state.counters["shown"] = static_cast<double>(shown);
    state.counters["segments"] = static_cast<double>(segments);
}

BENCHMARK_CAPTURE(BM_render, full, 1.0, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, full_fast, 1.0, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, area_tenth, 1.0 / std::sqrt(10.0), false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, area_tenth_fast, 1.0 / std::sqrt(10.0), true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, zoom10, 0.1, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, zoom10_fast, 0.1, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, full_fast_aliased, 1.0, true, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, area_tenth_fast_aliased, 1.0 / std::sqrt(10.0), true, false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, full_fast_many_layers, 1.0, true, false, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, zoom10_fast_many_layers, 0.1, true, false, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, full_cold, 1.0, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, full_fast_cold, 1.0, true, true)->Unit(benchmark::kMillisecond);
// Culled through a spatial index of the drawing instead of the walk over it.
BENCHMARK_CAPTURE(BM_render, area_tenth_fast_index, 1.0 / std::sqrt(10.0), true, false, true, false, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, zoom10_fast_index, 0.1, true, false, true, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, zoom100_fast, 0.01, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_render, zoom100_fast_index, 0.01, true, false, true, false, true)->Unit(benchmark::kMillisecond);

// The renderer following one change set with warm caches of the whole
// drawing (about 100 000 entries): 100 entities moved, their entries
// forgotten.
void BM_render_changed(benchmark::State& state) {
    ensure_app();
    Document& doc = bench::the_grid_drawing(false);
    const View v = view_of(1.0);
    RenderStyle style;
    style.fast = true;
    Renderer r;
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    ChangeSet cs;
    for (int id = 1; id <= 100; ++id) cs.modified.push_back(id * 997);
    for (auto _ : state) {
        state.PauseTiming();
        {
            QPainter p(&img);
            r.render_document(p, doc, v.xf, style, v.box);
        }
        state.ResumeTiming();
        r.changed(cs, doc);
    }
    state.counters["entries"] = static_cast<double>(r.cache_sizes().lod);
}
BENCHMARK(BM_render_changed)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
