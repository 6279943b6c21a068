#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/model/entities.h"

using namespace vm;
using namespace vm::geom;

namespace {
}

TEST(GeomArcPoints, FullCircleForEqualAnglesAndFor360) {
    for (auto [a0, a1] : {std::pair{30.0, 30.0}, std::pair{0.0, 360.0}, std::pair{-90.0, 270.0}}) {
        Path p = arc_points(0, 0, 1, a0, a1);
        ASSERT_EQ(p.size(), 121u) << a0 << " " << a1;
        EXPECT_NEAR(p.front().x, p.back().x, 1e-12);
        EXPECT_NEAR(p.front().y, p.back().y, 1e-12);
    }
}

TEST(GeomArcPoints, ChordCountPerStartedThreeDegrees) {
    struct Case {
        double a0, a1;
        std::size_t points;
    } cases[] = {
        {350, 10, 8},      // 20 degrees crossing 0: 7 chords
        {0, 90, 31},       // quarter: 30 chords
        {0, 1, 5},         // never fewer than 4 chords
        {0, 15.0001, 7},   // 6 started steps
        {-45, 45, 31},
    };
    for (const auto& c : cases) EXPECT_EQ(arc_points(0, 0, 1, c.a0, c.a1).size(), c.points) << c.a0 << "->" << c.a1;
}

TEST(GeomArcPoints, CrossesZeroCounterClockwise) {
    Path p = arc_points(5, 5, 2, 350, 10);
    EXPECT_NEAR(p.front().x, 5 + 2 * std::cos(-10 * std::numbers::pi / 180), 1e-12);
    EXPECT_NEAR(p.front().y, 5 + 2 * std::sin(-10 * std::numbers::pi / 180), 1e-12);
    EXPECT_NEAR(p[4].y, 5.0 + 2 * std::sin((350.0 + 20.0 * 4 / 7) * std::numbers::pi / 180), 1e-12);
    EXPECT_NEAR(p.back().y, 5 + 2 * std::sin(10 * std::numbers::pi / 180), 1e-12);
    for (const Pt& q : p) EXPECT_GT(q.x, 6.9);  // stays on the right side of the circle
}

TEST(GeomArc, SweepAndAngleTests) {
    EXPECT_EQ(arc_sweep(10, 10), 360);
    EXPECT_DOUBLE_EQ(arc_sweep(350, 10), 20);
    EXPECT_DOUBLE_EQ(arc_sweep(10, 350), 340);
    EXPECT_DOUBLE_EQ(arc_sweep(-30, 30), 60);
    EXPECT_TRUE(angle_in_arc(0, 350, 10));
    EXPECT_FALSE(angle_in_arc(350 - 1e-7, 350, 10));  // before the start: outside
    EXPECT_TRUE(angle_in_arc(10 + 5e-8, 350, 10));    // just past the end: inside
    EXPECT_FALSE(angle_in_arc(180, 350, 10));
    EXPECT_TRUE(angle_in_arc(123, 40, 40));  // full circle
    EXPECT_TRUE(angle_in_arc(-10, 340, 20));
}

TEST(GeomBulge, HalfCircleBothSigns) {
    BulgeArc a = bulge_arc({0, 0}, {2, 0}, 1);
    EXPECT_NEAR(a.cx, 1, 1e-15);
    EXPECT_NEAR(a.cy, 0, 1e-15);
    EXPECT_NEAR(a.r, 1, 1e-15);
    EXPECT_NEAR(std::fabs(a.start), std::numbers::pi, 1e-15);
    EXPECT_NEAR(a.sweep, std::numbers::pi, 1e-15);
    EXPECT_NEAR(bulge_mid({0, 0}, {2, 0}, 1).y, -1, 1e-12);  // positive bulge lies right of p1->p2

    BulgeArc b = bulge_arc({0, 0}, {2, 0}, -1);
    EXPECT_NEAR(b.cx, 1, 1e-15);
    EXPECT_NEAR(b.cy, 0, 1e-15);
    EXPECT_NEAR(b.sweep, -std::numbers::pi, 1e-15);
    Pt m = bulge_mid({0, 0}, {2, 0}, -1);
    EXPECT_NEAR(m.x, 1, 1e-12);
    EXPECT_NEAR(m.y, 1, 1e-12);
}

TEST(GeomBulge, PointsKeepExactEnds) {
    Pt p1{0.1, 0.2}, p2{3.3, -1.7};
    Path p = bulge_points(p1, p2, 0.7);
    EXPECT_EQ(p.front(), p1);
    EXPECT_EQ(p.back(), p2);
    EXPECT_EQ(bulge_points({0, 0}, {2, 0}, 1).size(), 61u);  // half circle: 60 chords
    EXPECT_EQ(bulge_points({0, 0}, {2, 0}, 0.01).size(), 3u);  // at least 2 chords
}

TEST(GeomBulge, StraightAndDegenerateSegments) {
    EXPECT_EQ(bulge_points({1, 1}, {1, 1}, 1), (Path{{1, 1}, {1, 1}}));
    EXPECT_EQ(bulge_points({0, 0}, {5, 0}, 1e-13), (Path{{0, 0}, {5, 0}}));
    EXPECT_EQ(bulge_mid({0, 0}, {4, 2}, 0), (Pt{2, 1}));
    EXPECT_DOUBLE_EQ(bulge_length({0, 0}, {3, 4}, 0), 5);
    EXPECT_DOUBLE_EQ(bulge_length({1, 1}, {1, 1}, 1), 0);
    EXPECT_NEAR(bulge_length({0, 0}, {2, 0}, 1), std::numbers::pi, 1e-12);
    EXPECT_NEAR(bulge_length({0, 0}, {2, 0}, std::tan(std::numbers::pi / 8)), std::numbers::pi / 2 * std::sqrt(2.0),
                1e-12);
}

TEST(GeomDistances, SegmentsAndPaths) {
    EXPECT_DOUBLE_EQ(point_seg_dist({5, 5}, {0, 0}, {0, 0}), std::hypot(5, 5));
    EXPECT_DOUBLE_EQ(point_seg_dist({1, 3}, {0, 0}, {2, 0}), 3);
    EXPECT_DOUBLE_EQ(point_seg_dist({-3, 4}, {0, 0}, {2, 0}), 5);  // clamped to an end
    EXPECT_DOUBLE_EQ(path_dist({{2, 2}}, {5, 6}), 5);
    EXPECT_DOUBLE_EQ(path_dist({{0, 0}, {10, 0}, {10, 10}}, {12, 5}), 2);
    EXPECT_DOUBLE_EQ(path_length({{0, 0}, {3, 4}, {3, 0}}), 9);
    EXPECT_DOUBLE_EQ(path_length({{7, 7}}), 0);
    EXPECT_DOUBLE_EQ(dist({1, 1}, {4, 5}), 5);
}

TEST(GeomBoxes, OfPathsUnionAndTests) {
    EXPECT_EQ(bbox_of_paths({}), (Box{0, 0, 0, 0}));
    EXPECT_EQ(bbox_of_paths({{}, {}}), (Box{0, 0, 0, 0}));
    EXPECT_EQ(bbox_of_paths({{{1, 5}, {-2, 3}}, {}, {{4, -1}}}), (Box{-2, -1, 4, 5}));

    EXPECT_FALSE(bbox_union(std::nullopt, std::nullopt));
    EXPECT_EQ(*bbox_union(Box{0, 0, 1, 1}, std::nullopt), (Box{0, 0, 1, 1}));
    EXPECT_EQ(*bbox_union(std::nullopt, Box{0, 0, 1, 1}), (Box{0, 0, 1, 1}));
    EXPECT_EQ(*bbox_union(Box{0, 0, 1, 1}, Box{-1, 0.5, 0.5, 3}), (Box{-1, 0, 1, 3}));

    EXPECT_TRUE(bbox_intersects({0, 0, 1, 1}, {1, 1, 2, 2}));  // touching counts
    EXPECT_FALSE(bbox_intersects({0, 0, 1, 1}, {1.0001, 0, 2, 1}));
    EXPECT_TRUE(bbox_inside({0, 0, 1, 1}, {0, 0, 1, 1}));
    EXPECT_FALSE(bbox_inside({0, 0, 1.1, 1}, {0, 0, 1, 1}));
}

TEST(GeomArea, ShoelaceNeedsTheRepeatedFirstPoint) {
    EXPECT_DOUBLE_EQ(shoelace_area({{1, 0}, {2, 0}, {1, 1}}), 1.0);
    EXPECT_DOUBLE_EQ(shoelace_area({{1, 0}, {2, 0}, {1, 1}, {1, 0}}), 0.5);
    EXPECT_DOUBLE_EQ(shoelace_area({{0, 0}, {0, 2}, {3, 2}, {3, 0}, {0, 0}}), 6.0);  // clockwise: still positive
}

TEST(GeomArcBulge3, ClockwiseHalfCircleAndCollinear) {
    Arc3 a = arc_bulge3({0, 0}, {1, 1}, {2, 0});
    EXPECT_NEAR(a.bulge, -1, 1e-12);
    ASSERT_TRUE(a.center);
    EXPECT_NEAR(a.center->x, 1, 1e-12);
    EXPECT_NEAR(a.center->y, 0, 1e-12);
    EXPECT_NEAR(*a.r, 1, 1e-12);

    Arc3 ccw = arc_bulge3({0, 0}, {1, -1}, {2, 0});
    EXPECT_NEAR(ccw.bulge, 1, 1e-12);

    Arc3 line = arc_bulge3({0, 0}, {1, 1}, {3, 3});
    EXPECT_EQ(line.bulge, 0);
    EXPECT_FALSE(line.center);
    EXPECT_FALSE(line.r);

    // Three-quarter arc through a point on the far side.
    Arc3 big = arc_bulge3({1, 0}, {-1, 0}, {0, -1});
    EXPECT_NEAR(big.bulge, std::tan(1.5 * std::numbers::pi / 4), 1e-12);
}

TEST(GeomFitArcs, ClosedCircleRun) {
    const int n = 2048;
    std::vector<Pt> pts;
    for (int i = 0; i <= n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        pts.push_back({50 * std::cos(t), 50 * std::sin(t)});
    }
    pts.back() = pts.front();
    auto vs = fit_arcs(pts, true);
    ASSERT_FALSE(vs.empty());
    double total = 0;
    for (const Vertex& v : vs) {
        const double sweep = 4 * std::atan(v.bulge);
        EXPECT_LE(std::fabs(sweep), std::numbers::pi / 2 + 1e-12);
        total += sweep;
    }
    EXPECT_NEAR(total, 2 * std::numbers::pi, 2 * std::numbers::pi / n * 1.01);  // straight leftover step adds no sweep
    // The repeated end point gets no vertex: only the first vertex sits there.
    EXPECT_EQ(vs.front(), (Vertex{pts[0].x, pts[0].y, vs.front().bulge}));
    for (std::size_t i = 1; i < vs.size(); ++i) EXPECT_GT(std::hypot(vs[i].x - 50, vs[i].y), 1e-6);
    // A straight segment may only be a single step left over at the end.
    for (std::size_t i = 0; i + 1 < vs.size(); ++i) EXPECT_NE(vs[i].bulge, 0.0);
}

TEST(GeomFitArcs, LeftoverSingleStepIsStraight) {
    // 9 steps of 10 degrees: the greedy runs take 9 points at most under 90
    // degrees, so one single step is left at the end.
    std::vector<Pt> pts;
    const int steps = 37;
    for (int i = 0; i <= steps; ++i) {
        const double t = 2 * std::numbers::pi * i / steps;
        pts.push_back({10 * std::cos(t), 10 * std::sin(t)});
    }
    pts.back() = pts.front();
    auto vs = fit_arcs(pts, true, 1.0);
    ASSERT_GE(vs.size(), 2u);
    double total = 0;
    for (const Vertex& v : vs) total += 4 * std::atan(v.bulge);
    EXPECT_EQ(vs.back().bulge, 0.0);
    EXPECT_NEAR(total, 2 * std::numbers::pi - 2 * std::numbers::pi / steps, 1e-9);
}

TEST(GeomFitArcs, OpenCollinearRunAbsorbsTheMiddle) {
    auto vs = fit_arcs({{0, 0}, {1, 0}, {2, 0}}, false);
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_EQ(vs[0], (Vertex{0, 0, 0}));
    EXPECT_EQ(vs[1], (Vertex{2, 0, 0}));
}

TEST(GeomFitArcs, CornerStopsTheRun) {
    auto vs = fit_arcs({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}, false);
    ASSERT_EQ(vs.size(), 3u);
    EXPECT_EQ(vs[1], (Vertex{2, 0, 0}));
    EXPECT_EQ(vs[2], (Vertex{2, 2, 0}));
}

// Angles near the end of the doubles (finite, so a file may hold them) give
// a sweep that is not a number: the chord count falls back to the full
// circle's instead of converting NaN to an integer.
TEST(GeomArcPoints, AnglesWhoseSweepIsNotANumber) {
    EXPECT_EQ(vm::geom::arc_points(0, 0, 1, -1.7e308, 1.7e308).size(), 121u);
    vm::Ellipse e;
    e.start = -1.7e308;
    e.end = 1.7e308;
    EXPECT_EQ(e.paths()->front().size(), 129u);
}

namespace {

// The box of a curve sampled densely: the reference the measured boxes are held to.
template <class At>
Box dense_box(At at, double t0, double sweep) {
    constexpr int n = 20000;
    Box b{1e300, 1e300, -1e300, -1e300};
    for (int i = 0; i <= n; ++i) {
        const Pt p = at(t0 + sweep * i / n);
        b = {std::min(b.xmin, p.x), std::min(b.ymin, p.y), std::max(b.xmax, p.x), std::max(b.ymax, p.y)};
    }
    return b;
}

void expect_box_near(const Box& got, const Box& want, double tol, const std::string& what) {
    EXPECT_NEAR(got.xmin, want.xmin, tol) << what;
    EXPECT_NEAR(got.ymin, want.ymin, tol) << what;
    EXPECT_NEAR(got.xmax, want.xmax, tol) << what;
    EXPECT_NEAR(got.ymax, want.ymax, tol) << what;
}

}  // namespace

TEST(GeomCurveBoxes, ArcsMatchDenseSampling) {
    struct Case {
        double a0, a1;
    };
    // Across 0 degrees both ways, ends on quadrants, a whole turn by equal
    // angles, negative and large angles, a sliver.
    const Case cases[] = {{350, 10}, {10, 350},  {45, 135},  {0, 90},    {90, 0},    {33, 33}, {-30, 30},
                          {700, 20}, {-400, -5}, {179, 181}, {271, 269}, {0.5, 0.6}, {0, 360}, {-90, 270}};
    const double r = 120.0;
    for (const Case& c : cases) {
        double sweep = std::fmod(std::fmod(c.a1 - c.a0, 360.0) + 360.0, 360.0);
        if (sweep <= EPS) sweep = 360.0;
        const double d = std::numbers::pi / 180.0;
        auto at = [&](double t) { return Pt{5 + r * std::cos(t), -7 + r * std::sin(t)}; };
        const std::string what = std::to_string(c.a0) + " " + std::to_string(c.a1);
        expect_box_near(arc_box(5, -7, r, c.a0, c.a1), dense_box(at, c.a0 * d, sweep * d), 1e-6, what);
        // The flattened arc lies inside, short of it by at most a chord's sagitta.
        const Path p = arc_points(5, -7, r, c.a0, c.a1);
        expect_box_near(arc_box(5, -7, r, c.a0, c.a1), bbox_of_paths({p}), r * (1 - std::cos(1.5 * d)) + 1e-9, what);
    }
}

TEST(GeomCurveBoxes, BulgesMatchDenseSampling) {
    // Counter-clockwise and clockwise, small, half circles, more than half,
    // chords in every direction so the sweeps cross 0 and 180 degrees.
    const double bulges[] = {0.1, -0.1, 0.5, -0.5, 1.0, -1.0, 3.0, -3.0, 0.01};
    const Pt ends[][2] = {
        {{0, 0}, {100, 0}}, {{100, 0}, {0, 0}}, {{0, 0}, {0, 50}}, {{10, 40}, {-30, -20}}, {{-5, 3}, {60, 61}}};
    for (double bulge : bulges) {
        for (const auto& e : ends) {
            const BulgeArc a = bulge_arc(e[0], e[1], bulge);
            auto at = [&](double t) { return Pt{a.cx + a.r * std::cos(t), a.cy + a.r * std::sin(t)}; };
            const std::string what = std::to_string(bulge) + " from " + std::to_string(e[0].x);
            const Box got = bulge_box(e[0], e[1], a);
            expect_box_near(got, dense_box(at, a.start, a.sweep), 1e-6 * a.r, what);
            const Path p = bulge_points(e[0], e[1], bulge);
            expect_box_near(got, bbox_of_paths({p}), a.r * (1 - std::cos(1.5 * std::numbers::pi / 180.0)) + 1e-9, what);
        }
    }
}

TEST(GeomCurveBoxes, EllipsesMatchDenseSampling) {
    const double pi = std::numbers::pi;
    struct Case {
        Pt major;
        double ratio, t0, t1;
    };
    // Upright and tilted, whole and partial, arcs across parameter 0, a
    // round one, a thin one tilted past 90 degrees.
    const Case cases[] = {{{50, 0}, 0.5, 0, 2 * pi},          {{40, 23}, 0.3, 0, 2 * pi}, {{40, 23}, 0.3, 5.5, 0.7},
                          {{-10, 35}, 0.8, 1.0, 4.0},         {{30, 0}, 1.0, 2.0, 2.5},   {{-20, -34.6}, 0.1, 0.2, 6.0},
                          {{0, 25}, 0.6, 3 * pi / 2, pi / 2}, {{17, -9}, 0.45, 4.0, 1.0}};
    for (const Case& c : cases) {
        const Ellipse el({3, 4}, c.major, c.ratio, c.t0, c.t1);
        const std::string what = std::to_string(c.major.x) + "," + std::to_string(c.major.y) + " " +
                                 std::to_string(c.t0) + ".." + std::to_string(c.t1);
        const Box got = ellipse_box(el.center, el.major, el.minor(), el.start, el.sweep(), el.path_end());
        expect_box_near(got, dense_box([&](double t) { return el.point_at(t); }, el.start, el.sweep()), 1e-6, what);
        expect_box_near(got, el.bbox(), el.a() * (1 - std::cos(pi / 128)) + 1e-9, what);
    }
}
