// The contour check and duplicate removal on 100 000 entities of nested
// parts on a grid of 60 mm cells, 100 parts a row, each of 17 entities:
// a rounded outline of 4 lines and 4 arcs (radius 5 mm), four hole circles,
// an obround slot as a closed polyline with bulges, a rectangular window of
// 4 lines with one corner opened 0.5 mm; one part in ten (or every part)
// has three more for the removal: a copy of a hole circle, a line
// overlapping an outline side and an arc overlapping an outline corner.
// Measured: `check` with the rings of the
// fill preview, `overkill` of every entity in id order, and `overkill`
// followed by the edit made of its result.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_drawing.h"
#include "core/analysis/check.h"
#include "core/analysis/overkill.h"
#include "core/document.h"

namespace {

using namespace vm;

constexpr int PART_COLS = 100;
constexpr std::size_t ENTITIES = 100000;

void add_part(Document& doc, bench::Lcg& g, Pt o, bool faults) {
    const double w = 50, h = 40, r = 5;
    auto at = [&](double x, double y) { return Pt{o.x + x, o.y + y}; };
    doc.add(make<Line>(at(r, 0), at(w - r, 0)));
    doc.add(make<Arc>(at(w - r, r), r, 270.0, 360.0));
    doc.add(make<Line>(at(w, r), at(w, h - r)));
    doc.add(make<Arc>(at(w - r, h - r), r, 0.0, 90.0));
    doc.add(make<Line>(at(w - r, h), at(r, h)));
    doc.add(make<Arc>(at(r, h - r), r, 90.0, 180.0));
    doc.add(make<Line>(at(0, h - r), at(0, r)));
    doc.add(make<Arc>(at(r, r), r, 180.0, 270.0));
    for (const Pt c : {at(8, 8), at(42, 8), at(42, 32), at(8, 32)}) doc.add(make<Circle>(c, g.in(1.5, 2.5)));
    const Pt s0 = at(15, 30), s1 = at(35, 30);
    doc.add(make<Polyline>(std::vector<Vertex>{{s0.x, s0.y - 2, 0}, {s1.x, s1.y - 2, 1}, {s1.x, s1.y + 2, 0},
                                               {s0.x, s0.y + 2, 1}},
                           true));
    doc.add(make<Line>(at(15, 10), at(34.5, 10)));
    doc.add(make<Line>(at(35, 10), at(35, 22)));
    doc.add(make<Line>(at(35, 22), at(15, 22)));
    doc.add(make<Line>(at(15, 22), at(15, 10)));
    if (!faults) return;
    doc.add(make<Circle>(at(8, 8), 2.0));  // a second hole where one may already be
    doc.add(make<Line>(at(20, 0), at(30, 0)));
    doc.add(make<Arc>(at(r, r), r, 200.0, 260.0));
}

// Parts row by row until the drawing holds ENTITIES entities; every
// `period`-th part carries the three faults.
std::unique_ptr<Document> parts_drawing(int period) {
    auto doc = std::make_unique<Document>();
    doc->entities.reserve(ENTITIES + 20);
    bench::Lcg g;
    for (int n = 0; doc->entities.size() < ENTITIES; ++n)
        add_part(*doc, g, Pt{(n % PART_COLS) * 60.0, (n / PART_COLS) * 60.0}, n % period == 0);
    while (doc->entities.size() > ENTITIES) doc->remove(doc->entities.ids().back());
    // The program has drawn the drawing before it is checked: flattened
    // paths are in their caches.
    for (const auto& e : doc->entities) e->paths();
    return doc;
}

Document& the_parts(int period) {
    static const std::unique_ptr<Document> every = parts_drawing(1);
    static const std::unique_ptr<Document> tenth = parts_drawing(10);
    return period == 1 ? *every : *tenth;
}

void BM_check_parts(benchmark::State& state, int period, bool with_rings) {
    const Document& doc = the_parts(period);
    analysis::CheckOptions opt;
    opt.rings = with_rings;
    std::size_t open = 0, rings = 0;
    for (auto _ : state) {
        const analysis::CheckResult r = analysis::check(doc, opt);
        open = r.open_ends.size();
        rings = r.rings.size();
        benchmark::DoNotOptimize(r.open_ends.data());
    }
    state.counters["entities"] = static_cast<double>(doc.entities.size());
    state.counters["open_ends"] = static_cast<double>(open);
    state.counters["rings"] = static_cast<double>(rings);
}

// The contour build alone, the larger share of the check with rings.
void BM_check_parts_contours(benchmark::State& state) {
    const Document& doc = the_parts(10);
    for (auto _ : state) {
        analysis::ContourSet set = analysis::build_contours(doc);
        benchmark::DoNotOptimize(set.contours.data());
    }
}

void BM_overkill_parts(benchmark::State& state, int period, bool edit) {
    const Document& doc = the_parts(period);
    std::vector<const Entity*> ents;
    for (const auto& e : doc.entities) ents.push_back(e.get());
    std::size_t removed = 0;
    for (auto _ : state) {
        const analysis::OverkillResult r = analysis::overkill(ents);
        removed = r.removes.size();
        if (edit) {
            const Edit ed = r.to_edit(ents);
            benchmark::DoNotOptimize(ed.changes.data());
        }
        benchmark::DoNotOptimize(r.removes.data());
    }
    state.counters["entities"] = static_cast<double>(ents.size());
    state.counters["removes"] = static_cast<double>(removed);
}

BENCHMARK_CAPTURE(BM_check_parts, tenth_faulty, 10, true)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_check_parts, tenth_faulty_no_rings, 10, false)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);
BENCHMARK(BM_check_parts_contours)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_check_parts, all_faulty, 1, true)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_overkill_parts, tenth_faulty, 10, false)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_overkill_parts, tenth_faulty_with_edit, 10, true)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_overkill_parts, all_faulty_with_edit, 1, true)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->ReportAggregatesOnly(true);

}  // namespace
