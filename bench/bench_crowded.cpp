// Crowded geometry that grid cells and sweeps by one axis cannot spread out,
// each at two sizes (4x apart) so that the growth shows:
// - overkill of one exploded dashed line (dashes 6 mm, gaps 2 mm, on a
//   slanted carrier), 20 000 and 80 000 dashes;
// - overkill of lines overlapping on one carrier (random starts, one per
//   8 mm, 5–40 mm long: runs of overlaps with gaps), 20 000 and 80 000
//   lines;
// - join of lines from one point (a star whose outer ends lie 0.5 mm
//   apart), 20 000 and 80 000 lines;
// - join of a bad import: copies of one line, lines of zero length and of
//   1 µm at one point, 20 000 and 80 000 lines;
// - contours and the check of one closed polyline of long edges, 100 000
//   and 400 000 vertices: a fine zigzag stacked up the sheet (every edge
//   spans the same 200 mm in x, 0.05 mm apart in y), the same turned by
//   45°, teeth all round a circle (radial), and a star of random radii.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "bench_drawing.h"
#include "core/analysis/check.h"
#include "core/analysis/contours.h"
#include "core/analysis/overkill.h"
#include "core/analysis/ring_clearance.h"
#include "core/edit/join.h"
#include "core/model/document.h"

namespace {

using namespace vm;

const Pt DIR{std::cos(0.3), std::sin(0.3)};  // the slanted carrier
Pt along(double t) { return Pt{12.5 + t * DIR.x, -7.25 + t * DIR.y}; }

std::unique_ptr<Document> dashed(int n) {
    auto doc = std::make_unique<Document>();
    for (int i = 0; i < n; ++i) doc->add(make<Line>(along(i * 8.0), along(i * 8.0 + 6.0)));
    return doc;
}

std::unique_ptr<Document> overlapping(int n) {
    auto doc = std::make_unique<Document>();
    bench::Lcg g;
    const double span = n * 8.0;
    for (int i = 0; i < n; ++i) {
        const double a = g.in(0, span);
        doc->add(make<Line>(along(a), along(a + g.in(5, 40))));
    }
    return doc;
}

std::unique_ptr<Document> star(int n) {
    auto doc = std::make_unique<Document>();
    const double r = n * 0.5 / (2 * std::numbers::pi);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        doc->add(make<Line>(Pt{5, 5}, Pt{5 + r * std::cos(a), 5 + r * std::sin(a)}));
    }
    return doc;
}

std::unique_ptr<Document> bad_import(int n) {
    auto doc = std::make_unique<Document>();
    for (int i = 0; i < n; ++i) {
        switch (i % 4) {
            case 0:
            case 1: doc->add(make<Line>(Pt{10, 10}, Pt{60, 30})); break;
            case 2: doc->add(make<Line>(Pt{10, 10}, Pt{10, 10})); break;
            default: doc->add(make<Line>(Pt{10, 10}, Pt{10.001, 10})); break;
        }
    }
    return doc;
}

// One closed polyline of long edges, `vertices` in all:
// - stacked: up the sheet, (0, k h) to (200, k h + h/2) to (0, (k+1) h),
//   closed down the left side by one edge at x = -5; also turned by 45°,
//   where no axis parts the edges;
// - radial: teeth all round a circle, from radius 100 to 300 and back;
// - random: a star of random radii (1 to 300 mm) at even angle steps, each
//   moved by up to a quarter step.
enum class Ring { Stacked, Stacked45, Radial, Random };

std::unique_ptr<Document> ring(Ring kind, int vertices) {
    auto doc = std::make_unique<Document>();
    std::vector<Vertex> v;
    v.reserve(static_cast<std::size_t>(vertices));
    const double pi = std::numbers::pi;
    if (kind == Ring::Stacked || kind == Ring::Stacked45) {
        const double h = 0.05;
        const int teeth = (vertices - 2) / 2;
        for (int k = 0; k < teeth; ++k) {
            v.push_back({0.0, k * h, 0.0});
            v.push_back({200.0, k * h + h / 2, 0.0});
        }
        v.push_back({0.0, teeth * h, 0.0});
        v.push_back({-5.0, teeth * h, 0.0});
        v.push_back({-5.0, 0.0, 0.0});
        if (kind == Ring::Stacked45)
            for (Vertex& p : v) p = {(p.x - p.y) * std::sqrt(0.5), (p.x + p.y) * std::sqrt(0.5), 0.0};
    } else if (kind == Ring::Radial) {
        for (int k = 0; k < vertices; ++k) {
            const double a = 2 * pi * k / vertices, r = k % 2 ? 300.0 : 100.0;
            v.push_back({r * std::cos(a), r * std::sin(a), 0.0});
        }
    } else {
        bench::Lcg g;
        for (int k = 0; k < vertices; ++k) {
            const double a = 2 * pi * (k + g.in(-0.25, 0.25)) / vertices, r = g.in(1.0, 300.0);
            v.push_back({r * std::cos(a), r * std::sin(a), 0.0});
        }
    }
    doc->add(make<Polyline>(std::move(v), true));
    for (const auto& e : doc->entities) e->paths();
    return doc;
}

std::vector<const Entity*> all(const Document& doc) {
    std::vector<const Entity*> out;
    for (const auto& e : doc.entities) out.push_back(e.get());
    return out;
}

void BM_overkill(benchmark::State& state, std::unique_ptr<Document> (*make_doc)(int)) {
    const auto doc = make_doc(static_cast<int>(state.range(0)));
    const std::vector<const Entity*> ents = all(*doc);
    std::size_t removes = 0, changes = 0;
    for (auto _ : state) {
        const analysis::OverkillResult r = analysis::overkill(ents);
        removes = r.removes.size();
        changes = r.changes.size();
    }
    state.counters["removes"] = static_cast<double>(removes);
    state.counters["changes"] = static_cast<double>(changes);
}

void BM_join(benchmark::State& state, std::unique_ptr<Document> (*make_doc)(int)) {
    const auto doc = make_doc(static_cast<int>(state.range(0)));
    const std::vector<const Entity*> ents = all(*doc);
    std::size_t adds = 0;
    for (auto _ : state) adds = join::join(ents, join::DEFAULT_TOL).adds.size();
    state.counters["polylines"] = static_cast<double>(adds);
}

void BM_ring_contours(benchmark::State& state, Ring kind) {
    const auto doc = ring(kind, static_cast<int>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) found = analysis::build_contours(*doc).contours.size();
    state.counters["contours"] = static_cast<double>(found);
}

void BM_ring_check(benchmark::State& state, Ring kind) {
    const auto doc = ring(kind, static_cast<int>(state.range(0)));
    analysis::CheckOptions opt;
    opt.rings = true;
    std::size_t rings = 0;
    for (auto _ : state) rings = analysis::check(*doc, opt).rings.size();
    state.counters["rings"] = static_cast<double>(rings);
}

// The pair test alone (whether the ring keeps clear of itself), on the
// polyline's path.
void BM_ring_clearance(benchmark::State& state, Ring kind) {
    const auto doc = ring(kind, static_cast<int>(state.range(0)));
    Path r;
    for (const auto& e : doc->entities) r = e->paths()->front();
    if (!(r.front() == r.back())) r.push_back(r.front());
    bool meet = true;
    for (auto _ : state) meet = analysis::clearance::any_pair_may_meet(r, false, 1e-7 + 1e-12 * 300);
    state.counters["clear"] = meet ? 0 : 1;
}

#define CROWDED(b) b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)
CROWDED(BENCHMARK_CAPTURE(BM_overkill, dashed_line, dashed)->Arg(20000)->Arg(80000));
CROWDED(BENCHMARK_CAPTURE(BM_overkill, overlapping_lines, overlapping)->Arg(20000)->Arg(80000));
CROWDED(BENCHMARK_CAPTURE(BM_join, star, star)->Arg(20000)->Arg(80000));
CROWDED(BENCHMARK_CAPTURE(BM_join, bad_import, bad_import)->Arg(20000)->Arg(80000));
#define RING(kind)                                                                            \
    CROWDED(BENCHMARK_CAPTURE(BM_ring_contours, kind, Ring::kind)->Arg(100000)->Arg(400000)); \
    CROWDED(BENCHMARK_CAPTURE(BM_ring_check, kind, Ring::kind)->Arg(100000)->Arg(400000));    \
    CROWDED(BENCHMARK_CAPTURE(BM_ring_clearance, kind, Ring::kind)->Arg(100000)->Arg(400000))
RING(Stacked);
RING(Stacked45);
RING(Radial);
RING(Random);

}  // namespace
