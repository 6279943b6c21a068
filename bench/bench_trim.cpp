// The hover preview of trim: on every mouse move the canvas finds the object
// under the cursor and computes the trim there (engine/modify/trim.h), with
// the spatial index naming the candidate cutters. The drawing holds 20 000
// entities on a 160 x 125 grid of 10 mm cells, each cell in turn a line
// reaching into the next cells, an arc, a circle and a polyline with some arc
// segments, so that most objects are cut by their neighbours; one cell in 40
// holds an ellipse instead (cut by sampling). A move: the cursor 0.1 mm off
// an object (every object in turn, in a spread order), a 1 x 1 mm pick box
// there, the nearest object within it, trim at the point (refusals count
// like results). BM_trim_hover_walk is the same without the index.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <memory>
#include <vector>

#include "bench_drawing.h"
#include "bench_trim_drawing.h"
#include "core/model/document.h"
#include "core/model/spatial_index.h"
#include "engine/modify/trim.h"

namespace {

using namespace vm;

Pt move_point(std::size_t i) { return bench::trim_move_points()[i % bench::trim_move_points().size()]; }

// The object under the cursor: the nearest one whose box meets the pick box.
std::optional<int> under_cursor(const Document& doc, const SpatialIndex* index, Pt p,
                                std::vector<const Entity*>& hits) {
    const Box q = SpatialIndex::around(p, 0.5);
    hits.clear();
    if (index) {
        index->query(q, hits);
    } else {
        for (const EntityMap::ConstRef e : doc.entities)
            if (geom::bbox_intersects(e->bbox(), q)) hits.push_back(e.get());
    }
    std::optional<int> best;
    double best_d = 0.5;
    for (const Entity* e : hits) {
        const double d = e->distance(p.x, p.y);
        if (d <= best_d) {
            best_d = d;
            best = e->id;
        }
    }
    return best;
}

void BM_trim_hover(benchmark::State& state, bool with_index) {
    Document& doc = bench::the_trim_drawing();
    std::unique_ptr<SpatialIndex> index = with_index ? std::make_unique<SpatialIndex>(doc) : nullptr;
    std::vector<const Entity*> hits;
    std::size_t i = 0, trimmed = 0, refused = 0, empty = 0;
    for (auto _ : state) {
        const Pt p = move_point(i++);
        const std::optional<int> id = under_cursor(doc, index.get(), p, hits);
        if (!id) {
            ++empty;
            continue;
        }
        try {
            const Edit ed = modify::trim(doc, *id, p, index.get());
            trimmed += ed.adds.size();
            benchmark::DoNotOptimize(ed.adds.data());
        } catch (const EditError&) {
            ++refused;  // the preview shows nothing, as for a refusal in the canvas
        }
    }
    state.counters["no_object"] = benchmark::Counter(static_cast<double>(empty), benchmark::Counter::kAvgIterations);
    state.counters["refused"] = benchmark::Counter(static_cast<double>(refused), benchmark::Counter::kAvgIterations);
    state.counters["pieces"] = benchmark::Counter(static_cast<double>(trimmed), benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(BM_trim_hover, index, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_trim_hover, walk, false)->Unit(benchmark::kMillisecond);

// The worst object of the drawing to hover: an ellipse among its neighbours.
void BM_trim_hover_ellipse(benchmark::State& state) {
    Document& doc = bench::the_trim_drawing();
    SpatialIndex index(doc);
    const Entity* el = nullptr;
    for (const EntityPtr& e : doc.entities)
        if (e->kind() == Kind::Ellipse && e->id > 4000) {
            el = e.get();
            break;
        }
    const auto& ell = static_cast<const Ellipse&>(*el);
    const Pt p = ell.point_at(1.0);
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(modify::trim(doc, el->id, p, &index).adds.data());
        } catch (const EditError&) {
        }
    }
}
BENCHMARK(BM_trim_hover_ellipse)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A polyline of 5 000 short segments (a curve imported as chords: a spiral
// of 20 turns crossing itself nowhere) cut by 40 lines through its middle:
// the pairs to intersect are found by a sweep over boxes, not by testing
// every pair of its segments.
void BM_trim_hover_long_polyline(benchmark::State& state) {
    Document doc;
    std::vector<Vertex> v;
    for (int i = 0; i < 5000; ++i) {
        const double t = i * 20.0 * 2 * std::numbers::pi / 5000;
        const double r = 10 + 2.0 * t;
        v.push_back({r * std::cos(t), r * std::sin(t), 0.0});
    }
    const int id = doc.add(make<Polyline>(std::move(v), false));
    for (int k = 0; k < 40; ++k) {
        const double a = k * std::numbers::pi / 40;
        doc.add(make<Line>(Pt{-300 * std::cos(a), -300 * std::sin(a)}, Pt{300 * std::cos(a), 300 * std::sin(a)}));
    }
    SpatialIndex index(doc);
    const Vertex mid = static_cast<const Polyline&>(*doc.entities.get(id)).vertices[2503];
    for (auto _ : state) benchmark::DoNotOptimize(modify::trim(doc, id, {mid.x, mid.y}, &index).adds.data());
}
BENCHMARK(BM_trim_hover_long_polyline)->Unit(benchmark::kMillisecond);

}  // namespace
