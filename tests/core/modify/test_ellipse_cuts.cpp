// The true ellipse of the editing operations: frame, parameters and cuts
// against straight pieces, circles, arcs and other ellipses.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/modify/ellipse.h"

using namespace vm;
using namespace vm::modify;

namespace {
const Ellipse FULL({0, 0}, {10, 0}, 0.5);
}  // namespace

TEST(EllipseCuts, FrameAndParameters) {
    const EllAxes ax = ell_axes(Ellipse({1, 1}, {0, 8}, 0.25));
    EXPECT_DOUBLE_EQ(ax.a, 8.0);
    EXPECT_DOUBLE_EQ(ax.b, 2.0);
    EXPECT_DOUBLE_EQ(ax.v.x, -1.0);
    EXPECT_DOUBLE_EQ(ell_param(FULL, {10, 0}), 0.0);
    EXPECT_DOUBLE_EQ(ell_param(FULL, {0, 5}), std::numbers::pi / 2);
    EXPECT_NEAR(ell_param(FULL, {0, -5}), 3 * std::numbers::pi / 2, 1e-15);
    const Ellipse turned({0, 0}, {0, 10}, 0.5);  // major along +Y: the minor end lies at -X
    EXPECT_NEAR(ell_param(turned, {-5, 0}), std::numbers::pi / 2, 1e-15);
    EXPECT_LT(std::hypot(ell_local(FULL, {4, 2}).x, ell_local(FULL, {4, 2}).y), 1.0);
}

TEST(EllipseCuts, StraightPiecesInClosedForm) {
    std::vector<double> t = ell_cuts(FULL, Seg::line({-20, 0}, {20, 0}));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0], std::numbers::pi, 1e-12);
    EXPECT_NEAR(t[1], 0.0, 1e-12);
    t = ell_cuts(FULL, Seg::line({0, 0}, {0, 20}));  // ends inside
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(t[0], std::numbers::pi / 2, 1e-12);
    EXPECT_TRUE(ell_cuts(FULL, Seg::line({0, 0}, {1, 1})).empty());
    EXPECT_EQ(ell_cuts(FULL, Seg::line({0, 0}, {1, 1}), true).size(), 2u);
    EXPECT_TRUE(ell_cuts(FULL, Seg::line({3, 3}, {3, 3})).empty());
}

TEST(EllipseCuts, CurvesBySampling) {
    // A circle of radius 7 crosses the 10 x 5 ellipse four times.
    const std::vector<double> t = ell_cuts(FULL, Seg::arc({0, 0}, 7, 0, 2 * std::numbers::pi));
    ASSERT_EQ(t.size(), 4u);
    for (double x : t) EXPECT_NEAR(std::hypot(FULL.point_at(x).x, FULL.point_at(x).y), 7.0, 1e-9);
    // Only the upper half of that circle: the two upper crossings.
    EXPECT_EQ(ell_cuts(FULL, Seg::arc({0, 0}, 7, 0, std::numbers::pi)).size(), 2u);
    EXPECT_EQ(ell_cuts(FULL, Seg::arc({0, 0}, 7, 0, std::numbers::pi), true).size(), 4u);
    // Touching from outside without crossing: no root unless a sample (every
    // quarter degree of the parameter) falls on the touching point.
    const auto touching = [](double t) {
        const Pt p = FULL.point_at(t);
        const double nx = p.x / 100, ny = p.y / 25, len = std::hypot(nx, ny);
        return Seg::arc({p.x + nx / len, p.y + ny / len}, 1.0, 0, 2 * std::numbers::pi);
    };
    EXPECT_TRUE(ell_cuts(FULL, touching(1.0)).empty());
    EXPECT_EQ(ell_cuts(FULL, touching(std::numbers::pi / 2)).size(), 1u);  // a sample lies there
    // A far circle gives nothing at once (box test).
    EXPECT_TRUE(ell_cuts(FULL, Seg::arc({100, 100}, 7, 0, 2 * std::numbers::pi)).empty());
    // Two ellipses crossed at right angles: four points, within the other's span.
    const Ellipse other({0, 0}, {0, 10}, 0.5);
    EXPECT_EQ(ell_cuts(FULL, other).size(), 4u);
    EXPECT_EQ(ell_cuts(FULL, Ellipse({0, 0}, {0, 10}, 0.5, 0, std::numbers::pi)).size(), 2u);
}

TEST(EllipseCuts, PointsWithinTheEllipsesSpan) {
    const Ellipse upper({0, 0}, {10, 0}, 0.5, 0, std::numbers::pi);
    const std::vector<Pt> p = ell_points_with(upper, Seg::line({-20, 0}, {20, 0}));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0].x, -10, 1e-12);
    EXPECT_NEAR(p[1].x, 10, 1e-12);
    EXPECT_TRUE(ell_points_with(upper, Seg::line({-20, -3}, {20, -3})).empty());
    EXPECT_EQ(ell_points_with(upper, Seg::line({-20, 3}, {-19, 3}), true).size(), 2u);
}

TEST(EllipseCuts, DegenerateEllipseMeetsNothing) {
    const Ellipse flat({0, 0}, {10, 0}, 0.0);
    EXPECT_TRUE(ell_cuts(flat, Seg::line({0, -5}, {0, 5})).empty());
    EXPECT_TRUE(ell_cuts(FULL, flat).empty());
    EXPECT_DOUBLE_EQ(ell_param(Ellipse({0, 0}, {0, 0}, 0.5), {3, 4}), 0.0);
}

TEST(EllipseCuts, ImplicitFunctions) {
    const Implicit g = implicit(FULL);
    EXPECT_DOUBLE_EQ(g({10, 0}), 0.0);
    EXPECT_DOUBLE_EQ(g({0, 0}), -1.0);
    EXPECT_DOUBLE_EQ(g({0, 10}), 3.0);
    const Implicit h = implicit(Seg::arc({1, 1}, 2, 0, 1));
    EXPECT_DOUBLE_EQ(h({1, 3}), 0.0);
    EXPECT_DOUBLE_EQ(h({1, 1}), -4.0);
    EXPECT_LT(h({2, 1}), 0.0);
}
