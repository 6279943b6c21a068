// The Bézier tests of the PDF reader: arcs by their samples and by their
// handles, whole circles and ellipses, straight curves and flattening.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "fileio/readers/pdf/pdf_curves.h"

namespace {

using namespace vm::pdf;
using vm::Pt;

constexpr double kPi = std::numbers::pi;

// The standard curve of an arc about c of radius r from angle a0 over sweep.
struct Curve {
    Pt p0, p1, p2, p3;
};
Curve arc_curve(Pt c, double r, double a0, double sweep) {
    const double k = 4.0 / 3.0 * std::tan(sweep / 4.0) * r;
    const double a1 = a0 + sweep;
    const Pt p0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    const Pt p3{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    return {p0, {p0.x - k * std::sin(a0), p0.y + k * std::cos(a0)}, {p3.x + k * std::sin(a1), p3.y - k * std::cos(a1)}, p3};
}

std::vector<Segment> quarters(Pt c, double r, double sx = 1.0) {
    std::vector<Segment> segs;
    for (int i = 0; i < 4; ++i) {
        Curve q = arc_curve(c, r, i * kPi / 2, kPi / 2);
        for (Pt* p : {&q.p1, &q.p2, &q.p3}) p->x = c.x + (p->x - c.x) * sx;
        segs.push_back(Segment{true, q.p1, q.p2, q.p3});
    }
    return segs;
}

TEST(PdfCurves, QuarterCircleIsAnArcBothWays) {
    const Pt p0{10, 0}, p1{10, 5.5228}, p2{5.5228, 10}, p3{0, 10};
    const auto a = bezier_as_arc(p0, p1, p2, p3);
    ASSERT_TRUE(a);
    // The controls are rounded to four decimals, so the circle is off by less.
    EXPECT_NEAR(a->cx, 0, 1e-4);
    EXPECT_NEAR(a->cy, 0, 1e-4);
    EXPECT_NEAR(a->r, 10, 1e-4);
    EXPECT_NEAR(a->sweep, kPi / 2, 1e-4);
    const auto b = bezier_as_arc(p3, p2, p1, p0);
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->sweep, -kPi / 2, 1e-4);
    EXPECT_NEAR(b->r, a->r, 1e-12);
}

TEST(PdfCurves, LargeArcsPassOnTheirHandlesOnly) {
    const Curve q = arc_curve({0, 0}, 100, 0, kPi / 2);
    double dev = 0;
    for (double t : {0.125, 0.25, 0.375, 0.625, 0.75, 0.875})
        dev = std::max(dev, std::fabs(std::hypot(bez(q.p0, q.p1, q.p2, q.p3, t).x, bez(q.p0, q.p1, q.p2, q.p3, t).y) - 100));
    EXPECT_NEAR(dev, 0.026, 0.001);
    const auto a = bezier_as_arc(q.p0, q.p1, q.p2, q.p3);
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->r, 100, 1e-9);
    // One control moved 2 % along its tangent.
    const Pt moved{q.p1.x + (q.p1.x - q.p0.x) * 0.02, q.p1.y + (q.p1.y - q.p0.y) * 0.02};
    EXPECT_FALSE(bezier_as_arc(q.p0, moved, q.p2, q.p3));
}

TEST(PdfCurves, SweepLimits) {
    const Curve half = arc_curve({0, 0}, 10, 0, kPi);
    EXPECT_FALSE(bezier_as_arc(half.p0, half.p1, half.p2, half.p3));
    const Curve third = arc_curve({0, 0}, 10, 0, 2 * kPi / 3);
    const auto a = bezier_as_arc(third.p0, third.p1, third.p2, third.p3);
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->sweep, 2 * kPi / 3, 1e-9);
    const Curve loop{{0, 0}, {10, 10}, {-10, 10}, {0, 0}};
    EXPECT_FALSE(bezier_as_arc(loop.p0, loop.p1, loop.p2, loop.p3));
    EXPECT_FALSE(bezier_as_arc({0, 0}, {1, 0}, {2, 0}, {10, 0}));
    EXPECT_TRUE(is_straight({0, 0}, {1, 0}, {2, 0}, {10, 0}));
    EXPECT_FALSE(is_straight({0, 0}, {1, 0.001}, {2, 0}, {10, 0}));
}

TEST(PdfCurves, HelpersAnswerNoneForDegenerateInput) {
    EXPECT_FALSE(circle3({0, 0}, {1, 1}, {2, 2}));
    const auto c = circle3({1, 0}, {0, 1}, {-1, 0});
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->r, 1, 1e-12);
    EXPECT_DOUBLE_EQ(dist_to_chord({3, 4}, {0, 0}, {0, 0}), 5);
    EXPECT_DOUBLE_EQ(dist_to_chord({3, 4}, {0, 0}, {10, 0}), 4);
    EXPECT_FALSE(full_circle({0, 0}, {}));
    EXPECT_FALSE(full_ellipse({0, 0}, {}));
    const std::vector<Segment> flat{{true, {1, 0}, {2, 0}, {3, 0}}, {true, {2, 0}, {1, 0}, {0, 0}}};
    EXPECT_FALSE(full_ellipse({0, 0}, flat));
}

TEST(PdfCurves, FourQuartersMakeACircleUnlessOneIsStraight) {
    const Pt c{5, 5};
    std::vector<Segment> segs = quarters(c, 50);
    const Pt start{55, 5};
    const auto circle = full_circle(start, segs);
    ASSERT_TRUE(circle);
    EXPECT_NEAR(circle->cx, 5, 1e-9);
    EXPECT_NEAR(circle->cy, 5, 1e-9);
    EXPECT_NEAR(circle->r, 50, 1e-9);
    segs[2] = Segment{false, {}, {}, segs[2].end};
    EXPECT_FALSE(full_circle(start, segs));
    EXPECT_FALSE(full_ellipse(start, segs));
}

TEST(PdfCurves, StretchedCircleIsAnEllipse) {
    const Pt c{5, 5};
    const std::vector<Segment> segs = quarters(c, 50, 2.0);
    const Pt start{105, 5};
    EXPECT_FALSE(full_circle(start, segs));
    const auto e = full_ellipse(start, segs);
    ASSERT_TRUE(e);
    EXPECT_NEAR(e->cx, 5, 1e-6);
    EXPECT_NEAR(e->cy, 5, 1e-6);
    EXPECT_NEAR(std::fabs(e->major.x), 100, 0.05);
    EXPECT_EQ(e->major.y, 0.0);
    EXPECT_NEAR(e->ratio, 0.5, 1e-3);
}

TEST(PdfCurves, TwoCurveEllipseFitsOnAllSamples) {
    // Two half-ellipse curves of semi-axes 0.5 and 0.25 (each 180°, so no
    // arc): their starts and midpoints are four points, which leave a conic
    // open; only the fall-back to all 32 samples finds the ellipse.
    const double k = 4.0 / 3.0;
    const std::vector<Segment> segs{{true, {0.5, 0.25 * k}, {-0.5, 0.25 * k}, {-0.5, 0}},
                                    {true, {-0.5, -0.25 * k}, {0.5, -0.25 * k}, {0.5, 0}}};
    EXPECT_FALSE(full_circle({0.5, 0}, segs));
    const auto e = full_ellipse({0.5, 0}, segs);
    ASSERT_TRUE(e);
    EXPECT_NEAR(e->cx, 0, 1e-9);
    EXPECT_NEAR(e->cy, 0, 1e-9);
    EXPECT_NEAR(std::fabs(e->major.x), 0.5, 0.01);
    EXPECT_EQ(e->major.y, 0.0);
    EXPECT_NEAR(e->ratio, 0.5, 0.02);
}

TEST(PdfCurves, FlatteningKeepsWithinToleranceAndEndsAtTheEnd) {
    const std::vector<Pt> straight = flatten_bezier({0, 0}, {1, 0}, {2, 0}, {10, 0});
    ASSERT_EQ(straight.size(), 2u);
    EXPECT_EQ(straight[0].x, bez({0, 0}, {1, 0}, {2, 0}, {10, 0}, 0.5).x);
    EXPECT_EQ(straight[1].x, 10);
    const Pt p0{0, 0}, p1{0, 10}, p2{10, 10}, p3{10, 0};
    const std::vector<Pt> pts = flatten_bezier(p0, p1, p2, p3);
    EXPECT_EQ(pts.back().x, 10);
    EXPECT_EQ(pts.back().y, 0);
    // Every piece stays within the tolerance of the curve between its ends.
    for (int i = 0; i <= 400; ++i) {
        const Pt q = bez(p0, p1, p2, p3, i / 400.0);
        double best = 1e9;
        Pt a = p0;
        for (const Pt& b : pts) {
            best = std::min(best, dist_to_chord(q, a, b));
            a = b;
        }
        EXPECT_LT(best, 0.0101);
    }
    // Depth 18 at most, even for an impossible tolerance.
    EXPECT_LE(flatten_bezier(p0, p1, p2, p3, 0.0).size(), 1u << 18);
}

}  // namespace

// A full ellipse is a circle when its axes agree within the rounding of the
// coordinates it was written with, or within a relative 1e-3.
TEST(PdfCurves, AxesWithinTheRoundingAreRound) {
    struct Case {
        double major, minor, step;
        bool round;
    };
    const Case cases[] = {
        {10.0, 10.0, 0.0, true},         // equal
        {10.0, 9.991, 0.0, true},        // relative 9e-4
        {10.0, 9.985, 0.0, false},       // relative 1.5e-3, no step known
        {10.0, 9.985, 0.01, true},       // within two steps of 0.01
        {10.0, 9.975, 0.01, false},      // 2.5 steps
        {0.2168, 0.2139, 0.0053, true},  // a tiny hole of the sheet PDF, under one unit apart
        {1.0, 0.97, 0.0053, false},      // an ellipse of ratio 0.97 is one
        {10.0, 10.01, 0.01, false},      // not an ellipse's axes (minor above major)
    };
    for (const Case& c : cases)
        EXPECT_EQ(vm::pdf::round_enough(c.major, c.minor, c.step), c.round)
            << c.major << " " << c.minor << " " << c.step;
}
