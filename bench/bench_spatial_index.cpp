// The spatial index on the renderer benchmark's drawing of 100 000 entities
// (bench/bench_drawing.h, 4000 x 2500 mm): a view of a tenth of the area
// (1 / sqrt(10) of the width and height around the middle, about 11 000
// entities), a pick box of 2 x 2 mm, each unordered and in the document's
// order; the update after 100 entities spread over the drawing are moved
// through the document (translate, then notify: the entities' new paths and
// boxes included), beside the same without the index and a bare notify; the
// first ordered question after such a move; and the index made from the
// whole drawing, with the entities' boxes
// known and as a drawing just read has them (none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <vector>

#include "bench_drawing.h"
#include "core/geom/geom.h"
#include "core/model/document.h"
#include "core/model/spatial_index.h"

namespace {

using namespace vm;

const Box& tenth() {
    static const Box b = bench::middle_box(1.0 / std::sqrt(10.0));
    return b;
}

// Pick boxes at spread points, so that no question is answered from a warm
// corner of the memory alone.
Box pick_box(std::size_t i) {
    const double x = 13.7 + static_cast<double>(i * 7919 % 3970);
    const double y = 7.3 + static_cast<double>(i * 104729 % 2480);
    return SpatialIndex::around({x, y}, 1.0);
}

void BM_index_query(benchmark::State& state, bool pick, bool ordered) {
    Document& doc = bench::the_grid_drawing(false);
    const SpatialIndex index(doc);
    std::vector<const Entity*> hits;
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const Box q = pick ? pick_box(i++) : tenth();
        if (ordered)
            index.query_ordered(q, hits);
        else
            index.query(q, hits);
        found += hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_index_query, tenth, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_index_query, tenth_ordered, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_index_query, pick, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_index_query, pick_ordered, true, true)->Unit(benchmark::kMicrosecond);

// 100 ids spread over the drawing, moved there and back in turn.
void move_100(Document& doc, double d, bool boxes = false) {
    for (int k = 1; k <= 100; ++k) doc.translate(k * 997, d, d / 2);
    doc.notify();
    if (boxes)
        for (int k = 1; k <= 100; ++k) benchmark::DoNotOptimize(doc.entities.get(k * 997)->bbox());
}

// `indexed` false: the same move and notify without the index, the moved
// entities' new boxes (their paths) made as a paint would make them, for
// comparison: the difference is the index's own work.
void BM_index_update_move_100(benchmark::State& state, bool indexed) {
    Document& doc = bench::the_grid_drawing(false);
    std::optional<SpatialIndex> index;
    if (indexed) index.emplace(doc);
    Subscription listener(doc, [](const ChangeSet&) {});  // the document records the changes either way
    double d = 7.0;
    for (auto _ : state) {
        move_100(doc, d, !indexed);
        d = -d;
    }
    if (d < 0) move_100(doc, d);  // leave the drawing as found
}
BENCHMARK_CAPTURE(BM_index_update_move_100, indexed, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_index_update_move_100, without_index, false)->Unit(benchmark::kMicrosecond);

// For comparison: a notify with nothing changed (the bound dimensions'
// look over the drawing that every notify makes).
void BM_document_notify_unchanged(benchmark::State& state) {
    Document& doc = bench::the_grid_drawing(false);
    Subscription listener(doc, [](const ChangeSet&) {});
    for (auto _ : state) doc.notify();
}
BENCHMARK(BM_document_notify_unchanged)->Unit(benchmark::kMicrosecond);

// The first ordered question of a view after a move (the order is the
// order of ids: nothing is learnt again).
void BM_index_ordered_after_move(benchmark::State& state) {
    Document& doc = bench::the_grid_drawing(false);
    const SpatialIndex index(doc);
    std::vector<const Entity*> hits;
    double d = 7.0;
    for (auto _ : state) {
        state.PauseTiming();
        move_100(doc, d);
        d = -d;
        state.ResumeTiming();
        index.query_ordered(tenth(), hits);
        benchmark::DoNotOptimize(hits.data());
    }
    if (d < 0) move_100(doc, d);
}
BENCHMARK(BM_index_ordered_after_move)->Unit(benchmark::kMicrosecond);

void BM_index_build(benchmark::State& state) {
    Document& doc = bench::the_grid_drawing(false);
    for (const EntityPtr& e : doc.entities) e->bbox();  // boxes already known, as in an open drawing
    for (auto _ : state) {
        const SpatialIndex index(doc);
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_index_build)->Unit(benchmark::kMillisecond);

// The index of a drawing just read, whose entities know neither paths nor
// boxes: the boxes come from the geometry, no path is made. Beside it the
// same boxes measured on flattened paths, as every box was made before.
void BM_index_build_fresh(benchmark::State& state, bool from_paths) {
    Document& doc = bench::the_grid_drawing(false);
    for (auto _ : state) {
        state.PauseTiming();
        for (const EntityPtr& e : doc.entities) e->invalidate();
        state.ResumeTiming();
        if (from_paths) {
            double sum = 0.0;
            for (const EntityPtr& e : doc.entities) sum += geom::bbox_of_paths(*e->paths()).xmax;
            benchmark::DoNotOptimize(sum);
        } else {
            const SpatialIndex index(doc);
            benchmark::DoNotOptimize(index.size());
        }
    }
}
BENCHMARK_CAPTURE(BM_index_build_fresh, geometry, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_index_build_fresh, boxes_from_paths, true)->Unit(benchmark::kMillisecond);

}  // namespace
