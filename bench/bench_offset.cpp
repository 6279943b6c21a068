// Offset of long polylines (engine/modify/offset.h). The input is a gear: a
// closed polyline around a circle whose teeth are each four pieces (a
// straight flank up, an arc over the tip, a straight flank down, a concave
// arc at the root), so half the pieces are arcs.
//
// - BM_offset_exact: 2 500 teeth (10 000 pieces, radius 400 mm, teeth 1 mm
//   high and 1 mm apart) offset by 0.05 mm outward and inward: the exact
//   offset with mitred corners and the self-crossing test, as the offset
//   tool's preview asks it on every repaint, and `offset` (the new entity
//   and the message included) as the confirming click does.
// - BM_offset_trimmed: 500 teeth (2 000 pieces, radius 100 mm, teeth 2 mm
//   high and 1.26 mm apart) offset by 0.8 mm: the notches between the teeth
//   are narrower than 1.6 mm, so the exact offset crosses itself there and
//   the trimmed offset builds the result; and by 3 mm, where the zone around
//   each piece reaches over a dozen teeth and every tooth's offset is cut
//   away (the result a plain ring of arcs).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/model/document.h"
#include "engine/modify/offset.h"

namespace {

using namespace vm;

EntityPtr gear(int teeth, double radius, double height) {
    std::vector<Vertex> v;
    v.reserve(static_cast<std::size_t>(teeth) * 4);
    const double pitch = 2 * std::numbers::pi / teeth;
    const auto at = [](double r, double a) { return Pt{r * std::cos(a), r * std::sin(a)}; };
    for (int i = 0; i < teeth; ++i) {
        const double a = i * pitch;
        const Pt p0 = at(radius, a), p1 = at(radius + height, a + pitch / 4), p2 = at(radius + height, a + pitch / 2),
                 p3 = at(radius, a + 3 * pitch / 4);
        v.push_back({p0.x, p0.y, 0.0});   // flank up
        v.push_back({p1.x, p1.y, 0.2});   // over the tip
        v.push_back({p2.x, p2.y, 0.0});   // flank down
        v.push_back({p3.x, p3.y, -0.2});  // the root, concave
    }
    return make<Polyline>(std::move(v), true);
}

void BM_offset_exact(benchmark::State& state) {
    const EntityPtr g = gear(2500, 400, 1);
    const Pt side = state.range(0) ? Pt{1000, 0} : Pt{0, 0};
    std::size_t pieces = 0, trimmed = 0;
    for (auto _ : state) {
        const modify::OffsetResult r = modify::offset_entities(*g, 0.05, side);
        pieces = static_cast<const Polyline&>(*r.ents.front()).vertices.size();
        trimmed += !r.note.empty();
        benchmark::DoNotOptimize(r.ents.data());
    }
    state.counters["vertices"] = static_cast<double>(pieces);
    state.counters["trimmed"] = static_cast<double>(trimmed);
}
BENCHMARK(BM_offset_exact)->Arg(1)->Arg(0)->ArgName("outward")->Unit(benchmark::kMillisecond);

// The confirming click: offset of the polyline in its drawing, one Edit.
void BM_offset_exact_edit(benchmark::State& state) {
    Document doc;
    const int id = doc.add(gear(2500, 400, 1));
    for (auto _ : state) benchmark::DoNotOptimize(modify::offset(doc, id, 0.05, {1000, 0}).adds.data());
}
BENCHMARK(BM_offset_exact_edit)->Unit(benchmark::kMillisecond);

void BM_offset_trimmed(benchmark::State& state) {
    const EntityPtr g = gear(500, 100, 2);
    const Pt side = state.range(0) ? Pt{1000, 0} : Pt{0, 0};
    const double d = static_cast<double>(state.range(1)) / 10.0;
    std::size_t contours = 0, trimmed = 0, vertices = 0;
    for (auto _ : state) {
        const modify::OffsetResult r = modify::offset_entities(*g, d, side);
        contours = r.ents.size();
        vertices = static_cast<const Polyline&>(*r.ents.front()).vertices.size();
        trimmed += !r.note.empty();
        benchmark::DoNotOptimize(r.ents.data());
    }
    state.counters["contours"] = static_cast<double>(contours);
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["trimmed"] = benchmark::Counter(static_cast<double>(trimmed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_offset_trimmed)
    ->ArgsProduct({{1, 0}, {8, 30}})
    ->ArgNames({"outward", "d_tenths"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
