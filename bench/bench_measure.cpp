// Measurement of a selection and recognition of positions.
//
// `analyze` (and `warnings`) of a selection at the cap, 1500 cut entities:
// 100 plates of 15 entities each, an outline of four lines and four corner
// arcs, three round holes and a slot of two lines and two arcs; every
// outline and slot is corrected arc step by arc step. Beside them the
// properties page and the selection bar refreshed for the same selection,
// which run the analysis once and may add little to it.
//
// `detect_parts` of a nest of 20 000 parts on a 200 × 100 grid of 60 mm
// cells, each a closed rectangular polyline with a round hole (40 000
// entities), in 20 sizes, so 20 positions of 1000 parts; the same with four
// rounded corners on every outline (each outline then has 124 points
// instead of 4, which the contour build and classification pay for).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>

#include <QUndoStack>

#include "bench_app.h"
#include "bench_drawing.h"
#include "core/analysis/measure.h"
#include "core/analysis/parts.h"
#include "core/model/document.h"
#include "gui/bars/selection_bar.h"
#include "gui/canvas/canvas.h"
#include "gui/panels/props/props_panel.h"

namespace {

using namespace vm;

void add_plate(Document& doc, double x, double y) {
    const double w = 80, h = 50, r = 5;
    doc.add(make<Line>(Pt{x + r, y}, Pt{x + w - r, y}));
    doc.add(make<Arc>(Pt{x + w - r, y + r}, r, 270.0, 360.0));
    doc.add(make<Line>(Pt{x + w, y + r}, Pt{x + w, y + h - r}));
    doc.add(make<Arc>(Pt{x + w - r, y + h - r}, r, 0.0, 90.0));
    doc.add(make<Line>(Pt{x + w - r, y + h}, Pt{x + r, y + h}));
    doc.add(make<Arc>(Pt{x + r, y + h - r}, r, 90.0, 180.0));
    doc.add(make<Line>(Pt{x, y + h - r}, Pt{x, y + r}));
    doc.add(make<Arc>(Pt{x + r, y + r}, r, 180.0, 270.0));
    for (int k = 0; k < 3; ++k) doc.add(make<Circle>(Pt{x + 15 + 12.0 * k, y + 35}, 4.0));
    // A slot 30 × 8 along x.
    const Pt c{x + 45, y + 15};
    doc.add(make<Line>(Pt{c.x - 11, c.y - 4}, Pt{c.x + 11, c.y - 4}));
    doc.add(make<Arc>(Pt{c.x + 11, c.y}, 4.0, -90.0, 90.0));
    doc.add(make<Line>(Pt{c.x + 11, c.y + 4}, Pt{c.x - 11, c.y + 4}));
    doc.add(make<Arc>(Pt{c.x - 11, c.y}, 4.0, 90.0, 270.0));
}

Document& plates() {
    static const std::unique_ptr<Document> doc = [] {
        auto d = std::make_unique<Document>();
        for (int i = 0; i < 100; ++i) add_plate(*d, (i % 10) * 100.0, (i / 10) * 70.0);
        return d;
    }();
    return *doc;
}

std::set<int> ids_of(const Document& doc) {
    std::set<int> ids;
    for (const auto& e : doc.entities) ids.insert(e->id);
    return ids;
}

void BM_analyze_cap(benchmark::State& state) {
    const Document& doc = plates();
    const std::set<int> ids = ids_of(doc);
    int contours = 0;
    for (auto _ : state) {
        const analysis::Analysis a = analysis::analyze(doc, ids);
        contours = a.contours;
        benchmark::DoNotOptimize(contours);
    }
    state.counters["entities"] = static_cast<double>(ids.size());
    state.counters["contours"] = contours;
}

void BM_warnings_cap(benchmark::State& state) {
    const Document& doc = plates();
    const std::set<int> ids = ids_of(doc);
    for (auto _ : state) benchmark::DoNotOptimize(analysis::warnings(doc, ids).size());
    state.counters["entities"] = static_cast<double>(ids.size());
}

// The window's deferred refresh of the page and the bar with all 1500
// selected, against `analyze` of the same ids. The two run in turn in every
// iteration, so a busy machine slows both alike; the counters give each
// one's mean and what the refresh adds to the analysis, in per cent.
void BM_props_refresh_cap(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    bench::ensure_app();
    Document& doc = plates();
    const std::set<int> ids = ids_of(doc);
    QUndoStack undo;
    canvas::Canvas c(doc, undo);
    c.set_selection(std::vector<int>(ids.begin(), ids.end()));
    panels::PropertiesPanel page(&doc, &undo);
    SelectionBar bar;
    bar.doc = &doc;
    bar.canvas = &c;
    bar.undo = &undo;
    double analyze_s = 0, refresh_s = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(analysis::analyze(doc, ids).contours);
        const auto t1 = Clock::now();
        page.refresh(std::vector<int>(c.selected.begin(), c.selected.end()));
        bar.refresh();
        const auto t2 = Clock::now();
        analyze_s += std::chrono::duration<double>(t1 - t0).count();
        refresh_s += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["analyze_ms"] = analyze_s / n * 1000;
    state.counters["refresh_ms"] = refresh_s / n * 1000;
    state.counters["extra_pct"] = (refresh_s - analyze_s) / analyze_s * 100;
}

std::unique_ptr<Document> make_nest(bool rounded) {
    auto d = std::make_unique<Document>();
    const double b = std::tan(std::numbers::pi / 8);
    for (int n = 0; n < 200 * 100; ++n) {
        const double x = (n % 200) * 60.0, y = (n / 200) * 60.0;
        const double w = 30 + (n % 20), h = 40, r = 4;
        if (rounded)
            d->add(make<Polyline>(std::vector<Vertex>{{x + r, y, 0},
                                                      {x + w - r, y, b},
                                                      {x + w, y + r, 0},
                                                      {x + w, y + h - r, b},
                                                      {x + w - r, y + h, 0},
                                                      {x + r, y + h, b},
                                                      {x, y + h - r, 0},
                                                      {x, y + r, b}},
                                  true));
        else
            d->add(
                make<Polyline>(std::vector<Vertex>{{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}}, true));
        d->add(make<Circle>(Pt{x + 12, y + 20}, 5.0));
    }
    return d;
}

const Document& part_nest(bool rounded) {
    static const std::unique_ptr<Document> plain = make_nest(false);
    static const std::unique_ptr<Document> round = make_nest(true);
    return rounded ? *round : *plain;
}

void BM_detect_parts_nest(benchmark::State& state, bool rounded) {
    const Document& doc = part_nest(rounded);
    std::size_t positions = 0, parts = 0;
    for (auto _ : state) {
        const analysis::PartGroups g = analysis::detect_parts(doc);
        positions = g.size();
        parts = 0;
        for (const auto& p : g) parts += p->parts.size();
    }
    state.counters["positions"] = static_cast<double>(positions);
    state.counters["parts"] = static_cast<double>(parts);
}

BENCHMARK(BM_analyze_cap)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_warnings_cap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_props_refresh_cap)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_detect_parts_nest, plates, false)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(BM_detect_parts_nest, rounded, true)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
