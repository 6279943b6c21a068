/*
 * Checks the geometry helpers behind the drawing tool, feeding them hand-picked points whose
 * answers can be worked out on paper. The helpers signal impossible input with an empty result, so
 * the tests assert a value before dereferencing it and pair good cases with refused ones. Outlines
 * come back as vertex lists in which a vertex's bulge describes the side that leaves it, the
 * tangent of a quarter of the arc's sweep, positive when counter-clockwise. The tests share no
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "engine/draw/construct.h"

using namespace vm;
using namespace vm::draw;

namespace {
// ASSERT_EQ leaves just this helper when the sizes differ, which protects the indexing below, but
// the calling test goes on. The index is streamed so that a failure names the vertex.
void expect_vertices(const std::vector<Vertex>& got, const std::vector<Vertex>& want, double tol = 1e-9) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << i;
        EXPECT_NEAR(got[i].bulge, want[i].bulge, tol) << i;
    }
}
double arc_span(const ArcFit& a) { return a.sweep(); }
}  // namespace

TEST(DrawConstruct, Circle3p) {
    // The three points form a right angle at the origin, so the segment from (2,0) to (0,2) is a
    // diameter: centre (1,1), radius √2.
    auto c = circle_3p({0, 0}, {2, 0}, {0, 2});
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->c.x, 1, 1e-12);
    EXPECT_NEAR(c->c.y, 1, 1e-12);
    EXPECT_NEAR(c->r, std::sqrt(2.0), 1e-12);
    // Collinear points and a repeated point define no circle, so both are refused.
    EXPECT_FALSE(circle_3p({0, 0}, {1, 1}, {2, 2}));
    EXPECT_FALSE(circle_3p({1, 1}, {1, 1}, {3, 0}));
}

TEST(DrawConstruct, Arc3pIsCounterClockwiseThroughMiddle) {
    auto a = arc_3p({1, 0}, {0, 1}, {-1, 0});
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->start, 0, 1e-9);
    EXPECT_NEAR(a->end, 180, 1e-9);
    // With the middle point below, the ends swap roles: running counter-clockwise through 270°
    // means starting at 180° and ending at 0°.
    a = arc_3p({1, 0}, {0, -1}, {-1, 0});
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->start, 180, 1e-9);
    EXPECT_NEAR(a->end, 0, 1e-9);
}

TEST(DrawConstruct, ArcSer) {
    // Half the chord is 1 and the radius 2, so half the sweep is asin(1/2) = 30° and the whole is
    // 60°. A negative radius asks for the larger arc, 360 - 60 = 300°.
    auto a = arc_ser({-1, 0}, {1, 0}, 2, {0, 5});
    ASSERT_TRUE(a);
    EXPECT_NEAR(arc_span(*a), 60, 1e-9);
    EXPECT_GT(a->at((a->start + arc_span(*a) / 2)).y, 0);  // middle above the chord
    a = arc_ser({-1, 0}, {1, 0}, -2, {0, 5});
    ASSERT_TRUE(a);
    EXPECT_NEAR(arc_span(*a), 300, 1e-9);
    EXPECT_GT(a->at((a->start + arc_span(*a) / 2)).y, 0);
    // Half the chord is 1, so a radius of 0.9 cannot reach both ends.
    EXPECT_FALSE(arc_ser({-1, 0}, {1, 0}, 0.9, {0, 5}));
    EXPECT_FALSE(arc_ser({1, 0}, {1, 0}, 2, {0, 5}));
    a = arc_ser({-1, 0}, {1, 0}, 2, {0, -5});
    ASSERT_TRUE(a);
    EXPECT_LT(a->at((a->start + arc_span(*a) / 2)).y, 0);
}

TEST(DrawConstruct, Circle2pd) {
    // The diameter equals the distance between the points, so the two possible centres coincide
    // and the hint point must make no difference.
    for (Pt near : {Pt{0, 100}, Pt{0, -100}, Pt{5, 0}}) {
        auto c = circle_2pd({0, 0}, {10, 0}, 10, near);
        ASSERT_TRUE(c);
        EXPECT_NEAR(c->c.x, 5, 1e-9);
        EXPECT_NEAR(c->c.y, 0, 1e-6);
        EXPECT_NEAR(c->r, 5, 1e-12);
    }
    EXPECT_FALSE(circle_2pd({0, 0}, {10, 0}, 8, {0, 0}));
    // Radius 10 over a half chord of 5 puts the centre √75 ≈ 8.66 above or below the chord, and
    // the hint picks the side.
    auto up = circle_2pd({0, 0}, {10, 0}, 20, {5, 14});
    auto dn = circle_2pd({0, 0}, {10, 0}, 20, {5, -14});
    ASSERT_TRUE(up && dn);
    EXPECT_GT(up->c.y, 0);
    EXPECT_LT(dn->c.y, 0);
}

TEST(DrawConstruct, TangentBulgeAndEndTangent) {
    // Leaving along +X and arriving straight above takes a half circle, and tan(180°/4) = 1.
    EXPECT_NEAR(tangent_bulge({0, 0}, {0, 2}, {1, 0}), 1, 1e-12);
    // No finite arc reaches a point directly behind the start tangent, so the result falls back to
    // a straight side.
    EXPECT_EQ(tangent_bulge({0, 0}, {-3, 0}, {1, 0}), 0);
    EXPECT_EQ(tangent_bulge({0, 0}, {0, 0}, {1, 0}), 0);
    EXPECT_NEAR(tangent_bulge({0, 0}, {5, 0}, {3, 0}), 0, 1e-12);
    Pt t = end_tangent({0, 0}, {0, 2}, 1);  // half circle ccw ends going -X
    EXPECT_NEAR(t.x, -1, 1e-12);
    EXPECT_NEAR(t.y, 0, 1e-12);
    EXPECT_EQ(end_tangent({1, 1}, {1, 1}, 0.5), (Pt{1, 0}));
}

TEST(DrawConstruct, PolygonsAndStar) {
    auto in = polygon_vertices({0, 0}, 10, 6, 0, true);
    ASSERT_EQ(in.size(), 6u);
    EXPECT_NEAR(in[0].x, 10, 1e-12);
    EXPECT_NEAR(in[0].y, 0, 1e-12);
    auto out = polygon_vertices({0, 0}, 10, 6, 0, false);
    // For a circumscribed polygon the 10 is the distance to the side middles, so the corners lie
    // at 10 / cos 30° ≈ 11.55.
    const double R = 10 / std::cos(std::numbers::pi / 6);
    EXPECT_NEAR(std::hypot(out[0].x, out[0].y), R, 1e-9);
    EXPECT_NEAR((out[5].x + out[0].x) / 2, 10, 1e-9);  // side middle at (10, 0)
    EXPECT_NEAR((out[5].y + out[0].y) / 2, 0, 1e-9);
    auto e = polygon_from_edge({0, 0}, {10, 0}, 4);
    expect_vertices(e, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    // The start angle is in radians here. Outer tips take the even indices and inner corners the
    // odd ones, beginning with a tip at the top.
    auto s = star_vertices({0, 0}, 10, 5, 5, std::numbers::pi / 2);
    ASSERT_EQ(s.size(), 10u);
    for (std::size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(std::hypot(s[i].x, s[i].y), i % 2 ? 5 : 10, 1e-9);
    EXPECT_NEAR(s[0].x, 0, 1e-9);
    EXPECT_NEAR(s[0].y, 10, 1e-9);
}

TEST(DrawConstruct, RectCornersAndRoundedOutline) {
    auto c = rect_corners({0, 0}, 0, 100, 50);
    EXPECT_GT(_signed_area(c), 0);
    EXPECT_NEAR(_signed_area(c), 5000, 1e-9);
    // Half the shorter side is 50 / 2 = 25, so the requested 30 is cut and the radius really used
    // is returned beside the vertices. Four corners would give 8 vertices, but two pairs coincide
    // and are merged, leaving 6.
    auto [v, eff] = rounded_outline(c, 30);
    EXPECT_NEAR(eff, 25, 1e-9);
    ASSERT_EQ(v.size(), 6u);
    // Each short side: two quarter arcs meet at its middle -> one half circle.
    const double q = std::tan(std::numbers::pi / 8);
    expect_vertices(v, {{0, 25, q}, {25, 0, 0}, {75, 0, q}, {100, 25, q}, {75, 50, 0}, {25, 50, q}}, 1e-9);
    auto [v0, e0] = rounded_outline(c, 0, 0);
    EXPECT_EQ(e0, 0);
    expect_vertices(v0, {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}});
    auto [vc, ec] = rounded_outline(c, 0, 2);
    EXPECT_NEAR(ec, 2, 1e-12);
    EXPECT_EQ(vc.size(), 8u);
    // A clockwise outline gets clockwise arcs.
    auto cw = rect_corners({0, 0}, 0, 100, -50);
    auto [vw, ew] = rounded_outline(cw, 5);
    EXPECT_NEAR(ew, 5, 1e-9);
    EXPECT_NEAR(vw[0].bulge, -std::tan(std::numbers::pi / 8), 1e-12);
}

TEST(DrawConstruct, Slots) {
    auto s = slot_vertices({0, 0}, {20, 0}, 10);
    ASSERT_TRUE(s);
    expect_vertices(*s, {{0, -5, 0}, {20, -5, 1}, {20, 5, 0}, {0, 5, 1}});
    EXPECT_FALSE(slot_vertices({0, 0}, {0, 0}, 10));
    EXPECT_FALSE(slot_vertices({0, 0}, {20, 0}, 0));
    // Going back 90° from 90° covers the same band as going forward from 0°, and both must yield
    // identical vertices.
    auto a = arc_slot_vertices({0, 0}, 50, 90, -90, 10);
    auto b = arc_slot_vertices({0, 0}, 50, 0, 90, 10);
    ASSERT_TRUE(a && b);
    expect_vertices(*a, *b);
    EXPECT_NEAR((*b)[0].x, 55, 1e-9);
    EXPECT_NEAR((*b)[0].bulge, std::tan(std::numbers::pi / 8), 1e-12);
    // The inner edge is walked back towards the start, so its bulge is negative.
    EXPECT_NEAR((*b)[2].bulge, -std::tan(std::numbers::pi / 8), 1e-12);
    // Half the width equals the axis radius, which would shrink the inner edge to a point.
    EXPECT_FALSE(arc_slot_vertices({0, 0}, 10, 0, 90, 20));
    EXPECT_FALSE(arc_slot_vertices({0, 0}, 10, 0, 360, 2));
    EXPECT_FALSE(arc_slot_vertices({0, 0}, 10, 0, 0, 2));
    EXPECT_FALSE(arc_slot_vertices({0, 0}, 10, 0, 359, 2));  // the gap is too narrow for the ends
    EXPECT_TRUE(arc_slot_vertices({0, 0}, 10, 0, 300, 2));
}

TEST(DrawConstruct, Rot) {
    Pt p = _rot({1, 0}, 90);
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
}
