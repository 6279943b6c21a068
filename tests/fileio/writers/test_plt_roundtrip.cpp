// A large drawing written as PLT and read back by the HPGL reader keeps its
// kinds, pen layers, radii and positions to within one plotter unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "core/geom/num.h"
#include "core/model/entities.h"
#include "fileio/readers/hpgl/hpgl_reader.h"
#include "fileio/writers/plt/plt_writer.h"

namespace {

using vm::Document;
using vm::Kind;
using vm::Pt;

// At 40 units per mm, rounding to the nearest unit moves a coordinate by at most 0.0125 mm, so a
// point by about 0.018 mm, which leaves some room below this limit.
constexpr double kTol = 0.025;  // one plotter unit

double dist(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Arcs are compared by the points where they end rather than by angles, because an angle may come
// back a full turn away: an end of 540 degrees and one of 180 give the same point here.
Pt arc_end(const vm::Arc& a, double deg) {
    const double t = deg * std::numbers::pi / 180.0;
    return {a.center.x + a.radius * std::cos(t), a.center.y + a.radius * std::sin(t)};
}

// Lines and straight polylines anywhere; circles, arcs and polylines with
// arcs on a 0.05 mm grid, so that their centres fall on plotter units and
// the ends the reader computes from centre and sweep land on the written
// vertices.
std::unique_ptr<Document> drawing(int n) {
    auto doc = std::make_unique<Document>();
    // The fixed seed makes a failing index point at the same entity again on the next run.
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<double> any(-2000.0, 2000.0);
    // Two plotter units per step: centres reach ±2000 mm, and the radii below run from 1 to 100
    // mm.
    std::uniform_int_distribution<int> grid(-40000, 40000);  // × 0.05 mm
    std::uniform_int_distribution<int> small(20, 2000);      // × 0.05 mm
    auto g = [&] { return grid(rng) * 0.05; };
    for (int i = 0; i < n; ++i) {
        // Seven pens against five kinds share no factor, so every kind meets every pen within 35
        // entities. One-digit numbers also make the order of the names equal the order of the
        // pens, which the sort in the test relies on.
        const std::string layer = "PIÓRO " + vm::num::int_text(1 + i % 7);
        vm::EntityPtr e;
        switch (i % 5) {
            case 0: {
                const Pt a{any(rng), any(rng)};
                // The x step is between 1 and 401 mm, so no line shrinks to a single plotter point
                // and loses its PD command.
                e = vm::make<vm::Line>(a, Pt{a.x + 1 + any(rng) / 10 + 200, a.y + any(rng) / 10});
                break;
            }
            case 1: e = vm::make<vm::Circle>(Pt{g(), g()}, small(rng) * 0.05); break;
            case 2: {
                // Starts step through 0, 90, 180 and 270 degrees, and sweeps through 90, 180 and
                // 270. Quarter turns put both ends at a radius straight along an axis from the
                // centre, hence on whole units. For i = 57 the start is 270 and the end 540, past
                // a full turn.
                const double a0 = 90.0 * (i / 5 % 4);
                e = vm::make<vm::Arc>(Pt{g(), g()}, small(rng) * 0.05, a0, a0 + 90.0 * (1 + i / 20 % 3));
                break;
            }
            case 3: {
                std::vector<vm::Vertex> v;
                Pt p{any(rng), any(rng)};
                for (int k = 0; k < 3 + i % 4; ++k) {
                    v.push_back({p.x, p.y, 0});
                    // x grows by at least 5 mm, or 200 units, so neighbouring vertices cannot
                    // round to the same point and change the vertex count.
                    p = {p.x + 5 + std::fabs(any(rng)) / 20, p.y + any(rng) / 20};
                }
                e = vm::make<vm::Polyline>(v, i % 2 == 0);
                break;
            }
            default: {
                // A slot: two straight sides and two half circles.
                const Pt o{g(), g()};
                const double w = small(rng) * 0.1;
                // A multiple of 0.1 mm, so that half of it, where the half circles have their
                // centres, is still a multiple of 0.05 mm: 2.1 mm puts the centre 1.05 mm up, at
                // 42 units.
                const double h = small(rng) * 0.1;
                // A bulge belongs to the segment that leaves its vertex, and 1 is a half circle;
                // the one on the last vertex bends the closing segment.
                e = vm::make<vm::Polyline>(
                    std::vector<vm::Vertex>{{o.x, o.y, 0}, {o.x + w, o.y, 1}, {o.x + w, o.y + h, 0}, {o.x, o.y + h, 1}},
                    true);
                break;
            }
        }
        e->layer = layer;
        doc->add(e);
    }
    return doc;
}

TEST(PltRoundTrip, FiveThousandEntitiesComeBackOnTheirPens) {
    const auto doc = drawing(5000);
    const auto w = vm::plt::to_hpgl(*doc);
    EXPECT_EQ(w.result.objects, 5000);
    const auto back = vm::hpgl::import_hpgl_bytes(w.bytes, "r.plt");

    // The writer goes pen by pen, each layer's entities in drawing order.
    std::vector<const vm::Entity*> want;
    for (const auto& e : doc->entities) want.push_back(e.get());
    // The sort must be stable, since equal layers have to keep their drawing order for the
    // index-by-index comparison.
    std::stable_sort(want.begin(), want.end(), [](const vm::Entity* a, const vm::Entity* b) { return a->layer < b->layer; });
    std::vector<const vm::Entity*> got;
    for (const auto& e : back.doc->entities) got.push_back(e.get());
    ASSERT_EQ(got.size(), want.size());

    double worst = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const vm::Entity& a = *want[i];
        const vm::Entity& b = *got[i];
        SCOPED_TRACE(i);
        // Fatal on purpose: the static_casts below take the kind of a as proof of the type of b.
        ASSERT_EQ(a.kind(), b.kind());
        EXPECT_EQ(a.layer, b.layer);
        switch (a.kind()) {
            case Kind::Line: {
                const auto& x = static_cast<const vm::Line&>(a);
                const auto& y = static_cast<const vm::Line&>(b);
                worst = std::max({worst, dist(x.p1, y.p1), dist(x.p2, y.p2)});
                break;
            }
            case Kind::Circle: {
                const auto& x = static_cast<const vm::Circle&>(a);
                const auto& y = static_cast<const vm::Circle&>(b);
                worst = std::max({worst, dist(x.center, y.center), std::fabs(x.radius - y.radius)});
                break;
            }
            case Kind::Arc: {
                const auto& x = static_cast<const vm::Arc&>(a);
                const auto& y = static_cast<const vm::Arc&>(b);
                worst = std::max({worst, dist(x.center, y.center), std::fabs(x.radius - y.radius),
                                  dist(arc_end(x, x.start), arc_end(y, y.start)),
                                  dist(arc_end(x, x.end), arc_end(y, y.end))});
                break;
            }
            case Kind::Polyline: {
                const auto& x = static_cast<const vm::Polyline&>(a);
                const auto& y = static_cast<const vm::Polyline&>(b);
                EXPECT_EQ(x.closed, y.closed);
                ASSERT_EQ(x.vertices.size(), y.vertices.size());
                for (std::size_t k = 0; k < x.vertices.size(); ++k) {
                    worst = std::max(worst, dist({x.vertices[k].x, x.vertices[k].y}, {y.vertices[k].x, y.vertices[k].y}));
                    // A bulge is a ratio without a unit, so it has its own tolerance instead of
                    // joining the millimetres in worst.
                    EXPECT_NEAR(x.vertices[k].bulge, y.vertices[k].bulge, 1e-6);
                }
                break;
            }
            // Naming the remaining kinds instead of using a default lets a compiler's switch
            // warning report a kind added later.
            case Kind::Entity:
            case Kind::PointEnt:
            case Kind::Ellipse:
            case Kind::Text:
            case Kind::LaserText:
            case Kind::Hatch:
            case Kind::Dimension: ADD_FAILURE() << "unexpected kind"; break;
        }
    }
    EXPECT_LE(worst, kTol);
    // Written again, the drawing read back gives the same file.
    EXPECT_EQ(vm::plt::to_hpgl(*back.doc).bytes, w.bytes);
}

}  // namespace
