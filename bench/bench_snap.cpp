// The object snap on every mouse move (engine/snap/find_snap.h): 40 dense
// entities under the cursor (20 lines and 20 circles all passing within the
// tolerance, so every one gives candidates and all 40 take part in the
// intersections), with and without a base point for perpendicular and
// tangent points; and the renderer benchmark's drawing of 100 000 entities
// (bench/bench_drawing.h) asked at spread points through the spatial index,
// as the canvas asks it, with a tolerance of 1 mm (12 px at 12 px/mm).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "bench_drawing.h"
#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/model/spatial_index.h"
#include "engine/snap/find_snap.h"

namespace {

using namespace vm;

Document& dense_drawing() {
    static const std::unique_ptr<Document> doc = [] {
        auto doc_ptr = std::make_unique<Document>();
        Document& d = *doc_ptr;
        for (int i = 0; i < 20; ++i) {
            const double a = i * std::numbers::pi / 20;
            const double off = 0.02 * i;
            d.add(make<Line>(Pt{-50 * std::cos(a), -50 * std::sin(a) + off}, Pt{50 * std::cos(a), 50 * std::sin(a) + off}));
            d.add(make<Circle>(Pt{5.0 + 0.03 * i, 0.01 * i}, 5.0 - 0.2 * (i % 3)));
        }
        return doc_ptr;
    }();
    return *doc;
}

void BM_snap_dense(benchmark::State& state, bool with_base) {
    Document& doc = dense_drawing();
    SpatialIndex index(doc);
    snap::SnapQuery q;
    q.tol = 1.0;
    if (with_base) q.base = Pt{-30, 20};
    std::size_t hits = 0;
    int i = 0;
    for (auto _ : state) {
        q.cursor = {0.05 * (i % 7), 0.04 * (i % 5)};
        ++i;
        const auto h = snap::find_snap(doc, q, &index);
        hits += h.has_value();
        benchmark::DoNotOptimize(h);
    }
    state.counters["near"] = static_cast<double>(snap::near_entities(doc, q, &index).size());
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_snap_dense, no_base, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_snap_dense, base, true)->Unit(benchmark::kMicrosecond);

void BM_snap_100k(benchmark::State& state) {
    Document& doc = bench::the_grid_drawing(false);
    SpatialIndex index(doc);
    snap::SnapQuery q;
    q.tol = 1.0;
    q.base = Pt{100, 100};
    std::size_t i = 0, hits = 0, near = 0;
    for (auto _ : state) {
        q.cursor = {13.7 + static_cast<double>(i * 7919 % 3970), 7.3 + static_cast<double>(i * 104729 % 2480)};
        ++i;
        const auto h = snap::find_snap(doc, q, &index);
        hits += h.has_value();
        benchmark::DoNotOptimize(h);
    }
    for (std::size_t k = 0; k < 100; ++k) {
        q.cursor = {13.7 + static_cast<double>(k * 7919 % 3970), 7.3 + static_cast<double>(k * 104729 % 2480)};
        near += snap::near_entities(doc, q, &index).size();
    }
    state.counters["near"] = static_cast<double>(near) / 100.0;
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_snap_100k)->Unit(benchmark::kMicrosecond);

}  // namespace
