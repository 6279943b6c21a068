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
// switch).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <QtGlobal>

#include "core/document.h"
#include "core/geom.h"
#include "core/num.h"
#include "render/fonts.h"
#include "render/renderer.h"

namespace {

using namespace vm;

constexpr int W = 1920;
constexpr int H = 1080;
constexpr int COLS = 400;  // cells of 10 x 10 mm: a 4000 x 2500 mm drawing
constexpr int ROWS = 250;
constexpr double CELL = 10.0;

void ensure_app() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vmbench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    fonts::install();  // as the program does at start-up
}

// A small deterministic generator (the same drawing on every machine).
struct Lcg {
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    double next() {  // [0, 1)
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
    }
    double in(double a, double b) { return a + (b - a) * next(); }
};

// 100 000 entities in runs of 50 per layer; one layer in five is HIDDEN.
// With `spread` they go instead to 300 further layers in turn, one entity
// each (a drawing whose entities alternate between many layers).
std::unique_ptr<Document> drawing(bool spread) {
    auto doc = std::make_unique<Document>();
    const char* layers[] = {"KONTUR", "OTWORY", "GIECIE", "UKRYTE", "OPIS"};
    for (int i = 0; i < 5; ++i) doc->ensure_layer(layers[i], i + 1);
    doc->layers.find("UKRYTE")->linetype = "HIDDEN";
    constexpr int SPREAD = 300;
    std::vector<std::string> many;
    if (spread)
        for (int i = 0; i < SPREAD; ++i) {
            many.push_back("WARSTWA " + std::string(1, static_cast<char>('A' + i % 26)) + num::int_text(i));
            doc->ensure_layer(many.back(), i % 255 + 1);
        }
    Lcg g;
    for (int n = 0; n < COLS * ROWS; ++n) {
        const double x0 = (n % COLS) * CELL;
        const double y0 = (n / COLS) * CELL;
        const Pt c{x0 + CELL / 2, y0 + CELL / 2};
        EntityPtr e;
        switch (n % 4) {
            case 0:
                e = make<Line>(Pt{x0 + g.in(0, 4), y0 + g.in(0, 10)}, Pt{x0 + g.in(6, 25), y0 + g.in(0, 10)});
                break;
            case 1: {
                const double a0 = g.in(0, 360);
                e = make<Arc>(c, g.in(2, 5), a0, a0 + g.in(30, 300));
                break;
            }
            case 2:
                e = make<Circle>(c, g.in(1, 4.5));
                break;
            default: {
                std::vector<Vertex> v;
                const int k = 4 + static_cast<int>(g.in(0, 5));
                for (int i = 0; i < k; ++i)
                    v.push_back({x0 + g.in(0, CELL), y0 + g.in(0, CELL), g.next() < 0.3 ? g.in(-0.6, 0.6) : 0.0});
                e = make<Polyline>(std::move(v), g.next() < 0.5);
                break;
            }
        }
        e->layer = spread ? many[static_cast<std::size_t>(n % SPREAD)] : std::string(layers[(n / 50) % 5]);
        doc->add(e);
    }
    return doc;
}

const Document& the_drawing(bool spread) {
    if (spread) {
        static const std::unique_ptr<Document> doc = drawing(true);
        return *doc;
    }
    static const std::unique_ptr<Document> doc = drawing(false);
    return *doc;
}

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
               bool spread = false) {
    ensure_app();
    const Document& doc = the_drawing(spread);
    const View v = view_of(frac);
    RenderStyle style;
    style.fast = fast;
    Renderer r;
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    auto picture = [&] {
        img.fill(style.bg);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, antialias);
        r.render_document(p, doc, v.xf, style, v.box);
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
    const double tol = lod_tolerance(lod_level(transform_scale(v.xf)));
    for (const EntityPtr& e : doc.entities) {
        if (!geom::bbox_intersects(e->bbox(), v.box)) continue;
        ++shown;
        for (const Path& path : *e->paths()) {
            pts.clear();
            if (fast)
                simplify_path(path, tol, pts);
            else
                pts.resize(path.size());
            if (!pts.empty()) segments += pts.size() - 1;
        }
    }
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

}  // namespace
