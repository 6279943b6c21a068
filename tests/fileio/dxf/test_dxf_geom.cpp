// Geometry services of the DXF layer on small hand-made drawings: object
// coordinate systems, flattening, hatch paths, plain text, font data and
// virtual entities with their inheritance context, limits and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <numbers>
#include <string>
#include <utility>

#include "fileio/dxf/flatten.h"
#include "fileio/dxf/fontdata.h"
#include "fileio/dxf/hatchpath.h"
#include "fileio/dxf/ocs.h"
#include "fileio/dxf/plaintext.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf/virtual.h"

namespace {

namespace dxf = vm::dxf;
using Pairs = std::initializer_list<std::pair<int, std::string>>;

// Writes each pair as two lines, the group code and then its value, so {0, "LINE"} becomes
// "0\nLINE\n". The list keeps its order and its repeated codes, and the drawings below rely on
// both: a polyline's vertices are repeated 10/20 pairs, and a 42 belongs to the vertex written
// before it. Values go in as they stand, so one holding a line break would shift every tag after
// it.
std::string text_dxf(Pairs pairs) {
    std::string s;
    for (const auto& [code, value] : pairs) s += std::to_string(code) + "\n" + value + "\n";
    return s;
}

// A drawing of blocks (each a BLOCK record, its entities and ENDBLK) and
// model-space entities.
std::string drawing(const std::string& blocks, const std::string& ents, const std::string& tables = {}) {
    // Joins ready-made tag text into a complete drawing that ends in EOF. TABLES is written only
    // when given, while BLOCKS and ENTITIES are always there, even empty. The arguments must hold
    // whole records, normally from text_dxf() or block(), because nothing is checked here.
    std::string s;
    if (!tables.empty()) s += text_dxf({{0, "SECTION"}, {2, "TABLES"}}) + tables + text_dxf({{0, "ENDSEC"}});
    s += text_dxf({{0, "SECTION"}, {2, "BLOCKS"}}) + blocks + text_dxf({{0, "ENDSEC"}});
    s += text_dxf({{0, "SECTION"}, {2, "ENTITIES"}}) + ents + text_dxf({{0, "ENDSEC"}, {0, "EOF"}});
    return s;
}

// Wraps tag text in BLOCK and ENDBLK for the first argument of drawing(). The one base value
// serves as both x and y of the base point, with z at 0; at the default of 0 a block's coordinates
// reach the INSERT unshifted.
std::string block(const std::string& name, const std::string& body, const std::string& base = "0") {
    return text_dxf({{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, base}, {20, base}, {30, "0"}}) + body +
           text_dxf({{0, "ENDBLK"}});
}

// Reads with the default options. The spline edge test further down calls read_memory() itself
// because it needs recovery switched off.
dxf::Document read(const std::string& s) { return dxf::read_memory(s); }

// Largest sagitta of a polyline whose points lie on a circle: the radius less the distance from
// the centre to a chord's midpoint. A quarter-turn chord at radius 1 has its midpoint 0.7071 from
// the centre and so an error of 0.2929. It measures chords only, so points off the circle need a
// check of their own. Fewer than two points give 0.
double max_chord_error_circle(const std::vector<dxf::Vec3>& pts, dxf::Vec3 c, double r) {
    double worst = 0.0;
    // Written as i + 1 < size() because size() - 1 would wrap round to a huge number for an empty
    // list.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const dxf::Vec3 m = (pts[i] + pts[i + 1]) * 0.5;
        worst = std::max(worst, r - dxf::length(m - c));
    }
    return worst;
}

// ---------------------------------------------------------------- OCS

TEST(DxfOcs, MirrorIsExactAndWorldIsIdentity) {
    // The x axis of extrusion (0, 0, -1) is Wy x N = (-1, 0, 0) and the y axis stays (0, 1, 0), so
    // x and z change sign and y is kept. The comparisons are exact on purpose: mirroring must
    // bring in no rounding.
    const dxf::Ocs mirror({0, 0, -1});
    EXPECT_EQ(mirror.to_wcs({3.25, -7.5, 2.0}), (dxf::Vec3{-3.25, -7.5, -2.0}));
    EXPECT_EQ(mirror.from_wcs({-3.25, -7.5, -2.0}), (dxf::Vec3{3.25, -7.5, 2.0}));
    // Only the direction of an extrusion counts, so a length of 5 is still the world system, and
    // points must come back bit for bit.
    const dxf::Ocs world({0, 0, 5});
    EXPECT_TRUE(world.is_world());
    EXPECT_EQ(world.to_wcs({1.1, 2.2, 3.3}), (dxf::Vec3{1.1, 2.2, 3.3}));
    EXPECT_TRUE(dxf::Ocs({0, 0, 0}).is_world());  // a zero extrusion counts as +Z
    EXPECT_EQ(dxf::ocs_kind({0, 0, 1}), dxf::OcsKind::Normal);
    // A sideways part of 1e-10 is taken as noise and still counts as mirrored, while 1e-3 on the
    // next line is a real tilt. The tolerance has to lie between the two.
    EXPECT_EQ(dxf::ocs_kind({1e-10, 0, -1}), dxf::OcsKind::Mirror);
    EXPECT_EQ(dxf::ocs_kind({1e-3, 0, 1}), dxf::OcsKind::Other);
}

TEST(DxfOcs, ArbitraryAxisRule) {
    struct Case {
        // Extrusion as a drawing might give it, not always of unit length: (1, 1, 0) and (0.01, 0,
        // 1) leave the normalising to Ocs.
        dxf::Vec3 n;
        dxf::Vec3 ux;  // expected x axis
    };
    // For N = (1, 1, 0), Wz x N is (-1, 1, 0), which has length sqrt(2), so each part becomes
    // sqrt(0.5). In the last row 0.01 is below 1/64 = 0.015625, so Wy x N = (1, 0, -0.01) applies,
    // divided by its length sqrt(1.0001).
    const double s2 = std::sqrt(0.5);
    // Far from the z axis the x axis is Wz x N; near it (within 1/64) Wy x N.
    const Case cases[] = {{{1, 0, 0}, {0, 1, 0}},
                          {{-1, 0, 0}, {0, -1, 0}},
                          {{0, 1, 0}, {-1, 0, 0}},
                          {{1, 1, 0}, {-s2, s2, 0}},
                          {{0.01, 0, 1}, {1.0 / std::sqrt(1.0001), 0, -0.01 / std::sqrt(1.0001)}}};
    for (const auto& c : cases) {
        const dxf::Ocs o(c.n);
        EXPECT_NEAR(o.ux.x, c.ux.x, 1e-12);
        EXPECT_NEAR(o.ux.y, c.ux.y, 1e-12);
        EXPECT_NEAR(o.ux.z, c.ux.z, 1e-12);
        // Right-handed and orthonormal; a round trip keeps the point.
        EXPECT_NEAR(dxf::length(dxf::cross(o.ux, o.uy) - o.uz), 0.0, 1e-12);
        const dxf::Vec3 p{1.5, -2.0, 4.0};
        EXPECT_NEAR(dxf::length(o.from_wcs(o.to_wcs(p)) - p), 0.0, 1e-12);
    }
}

TEST(DxfOcs, AffineComposition) {
    const dxf::Affine r = dxf::Affine::rotation_z(90.0);
    EXPECT_EQ(r.point({1, 0, 0}), (dxf::Vec3{0, 1, 0}));  // quarter turns are exact
    // The rightmost transform acts first: (1, 1, 0) is scaled to (2, 3, 0), turned to (-3, 2, 0)
    // and moved to (7, 2, 0). Any other order gives another point. The determinant is the product
    // of the scales, 2 x 3 x 1 = 6, since turning and moving leave volume alone.
    const dxf::Affine m = dxf::Affine::translation({10, 0, 0}) * r * dxf::Affine::scaling({2, 3, 1});
    const dxf::Vec3 p = m.point({1, 1, 0});
    EXPECT_EQ(p, (dxf::Vec3{7, 2, 0}));
    EXPECT_DOUBLE_EQ(m.determinant(), 6.0);
}

// ---------------------------------------------------------------- flattening

TEST(DxfFlatten, ArcsHonourTheSagittaNotAStepCount) {
    const dxf::Ocs world;
    for (double r : {0.001, 0.5, 10.0, 1000.0, 1e5}) {
        for (double sag : {0.01, 0.001}) {
            const auto pts = dxf::flatten_arc(world, {0, 0, 0}, r, 0.0, 360.0, sag);
            // The tiny relative slack covers rounding in the midpoint distance, which matters at
            // radius 1e5, where the sagitta is a very small difference of two large numbers.
            EXPECT_LE(max_chord_error_circle(pts, {0, 0, 0}, r), sag * (1 + 1e-9)) << r;
            EXPECT_EQ(pts.front(), pts.back());
            // Not many more points than the sagitta needs (a step of at most a quarter turn).
            const double need =
                std::max(4.0, std::ceil(2 * std::numbers::pi / (2 * std::acos(std::max(-1.0, 1 - sag / r)))));
            // A chord of sagitta s spans an angle of 2 acos(1 - s/r), and a full circle divided by
            // that, rounded up, is the count needed. Radius 10 with 0.01 needs 71 chords. At
            // radius 0.001 the tolerance exceeds the circle, so the cosine is clamped to -1 and
            // the minimum of 4 holds. One is taken off size() because the start point is repeated
            // at the end.
            EXPECT_LE(pts.size() - 1, need + 1) << r;
        }
    }
    const auto big = dxf::flatten_arc(world, {0, 0, 0}, 1000.0, 0.0, 360.0, 0.01);
    const auto small = dxf::flatten_arc(world, {0, 0, 0}, 1.0, 0.0, 360.0, 0.01);
    // The chord count grows with the square root of the radius: by the formula above about 703
    // chords at radius 1000 against 23 at radius 1. A fixed step count would make the two sizes
    // equal.
    EXPECT_GT(big.size(), 10 * small.size());
}

TEST(DxfFlatten, HugeCurvesFailInsteadOfExhaustingMemory) {
    const dxf::Ocs world;
    // At this radius 1 - 0.01/r rounds to exactly 1, so the step angle comes out as 0 and no
    // finite chord count exists. The limit has to be checked before any points are stored.
    EXPECT_THROW(dxf::flatten_arc(world, {0, 0, 0}, 1e300, 0.0, 360.0, 0.01), dxf::DxfError);
    EXPECT_THROW(dxf::flatten_ellipse({0, 0, 0}, {1e200, 0, 0}, {0, 1e199, 0}, 0.0, 1.0, 0.01), dxf::DxfError);
    std::vector<dxf::Vec2> out;
    // A bulge of 1 is a half circle, here of radius 5e299, so the limit must also hold where arcs
    // are appended to an existing list.
    EXPECT_THROW(dxf::append_bulge(out, {0, 0}, {1e300, 0}, 1.0, 0.01), dxf::DxfError);
    // NaN makes every ordered comparison false, so a test such as "count > limit" alone would let
    // it through.
    EXPECT_THROW(dxf::flatten_arc(world, {0, 0, 0}, std::nan(""), 0.0, 360.0, 0.01), dxf::DxfError);
    dxf::Nurbs n;
    n.degree = 1;
    n.control = {{0, 0, 0}, {1e300, 1, 0}};
    // The knot vector fits, 2 control points + degree 1 + 1 = 4 knots in rising order, which
    // leaves the coordinate of 1e300 as the only unusual input.
    n.knots = {0, 0, 1, 1};
    EXPECT_THROW(n.flatten(0.01), dxf::DxfError);
}

TEST(DxfFlatten, ArcAnglesAndEnds) {
    const dxf::Ocs world;
    // An end angle below the start means the arc runs on through 0: here 20 degrees from 350 to
    // 10, not 340 degrees backwards.
    const auto a = dxf::flatten_arc(world, {5, 0, 0}, 2.0, 350.0, 10.0, 0.01);  // through 0
    EXPECT_NEAR(a.front().x, 5 + 2 * std::cos(350 * std::numbers::pi / 180), 1e-12);
    EXPECT_NEAR(a.back().y, 2 * std::sin(10 * std::numbers::pi / 180), 1e-12);
    // On the short arc x is never below 5 + 2 cos(10°) = 6.97. An arc taken the long way round
    // would reach x = 3.
    for (const auto& p : a) EXPECT_GT(p.x, 6.9);
    // An arc in the mirrored system (Part of ARC 10..80 at (5, 0)) lies left of the y axis.
    const auto m = dxf::flatten_arc(dxf::Ocs({0, 0, -1}), {5, 0, 0}, 1.0, 10.0, 80.0, 0.01);
    // In its own system the arc has x from 5.17 to 5.98, and mirroring changes the sign, so every
    // world x is below -5.
    for (const auto& p : m) EXPECT_LT(p.x, -5.0);
}

TEST(DxfFlatten, EllipseSagittaIsExact) {
    const dxf::Vec3 u{30, 0, 0}, v{0, 1.5, 0};
    // The two vectors are the half axes, and the parameter range is in radians, unlike the degrees
    // of flatten_arc().
    const auto pts = dxf::flatten_ellipse({0, 0, 0}, u, v, 0.0, 2 * std::numbers::pi, 0.01);
    EXPECT_EQ(pts.front(), pts.back());
    // Every chord's midpoint parameter is its farthest point from the chord.
    double worst = 0.0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        // Dividing by the half axes first gives the ellipse parameter of a point, which differs
        // from its polar angle except on the axes. The midpoint argument holds for that parameter
        // only.
        const double t0 = std::atan2(pts[i].y / 1.5, pts[i].x / 30), t1 = std::atan2(pts[i + 1].y / 1.5, pts[i + 1].x / 30);
        double dt = t1 - t0;
        // atan2 jumps from +pi to -pi on the negative x axis. A chord from 3.1 to -3.1 gives dt =
        // -6.2, and adding a full turn restores the true step of about 0.083.
        if (dt < 0) dt += 2 * std::numbers::pi;
        const double tm = t0 + dt / 2;
        const dxf::Vec3 m{30 * std::cos(tm), 1.5 * std::sin(tm), 0};
        const dxf::Vec3 d = pts[i + 1] - pts[i];
        // Distance from the curve point to the line through the chord: the cross product is the
        // area of the parallelogram, and dividing by the chord's length leaves its height.
        worst = std::max(worst, dxf::length(dxf::cross(m - pts[i], d)) / dxf::length(d));
    }
    EXPECT_LE(worst, 0.01);
    // A flattener that used far too many points would meet the upper limit as well, so the worst
    // error must also come close to the tolerance.
    EXPECT_GT(worst, 0.004);  // not wastefully fine
}

TEST(DxfFlatten, RationalSplineDrawsAnExactQuarterCircle) {
    dxf::Nurbs n;
    n.degree = 2;
    n.control = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    n.knots = {0, 0, 0, 1, 1, 1};
    // A middle weight of cos 45° = sqrt(0.5) turns this quadratic into a true circular arc. At t =
    // 0.5 the weighted x is 0.25 + 0.3536 = 0.6036 over a total weight of 0.8536, which is 0.7071.
    // With equal weights the curve would be a parabola.
    n.weights = {1, std::sqrt(0.5), 1};
    for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) EXPECT_NEAR(dxf::length(n.point(t)), 1.0, 1e-12);
    const auto pts = n.flatten(0.001);
    EXPECT_LE(max_chord_error_circle(pts, {0, 0, 0}, 1.0), 0.001);
    // Every point must lie on the circle itself, because max_chord_error_circle() only means
    // something for such points.
    for (const auto& p : pts) EXPECT_NEAR(dxf::length(p), 1.0, 1e-12);
    EXPECT_EQ(pts.front(), (dxf::Vec3{1, 0, 0}));
    EXPECT_NEAR(pts.back().y, 1.0, 1e-15);
}

TEST(DxfFlatten, InterpolationPassesThroughFitPoints) {
    const std::vector<dxf::Vec3> fit{{0, 0, 0}, {10, 5, 0}, {20, -3, 0}, {35, 8, 0}, {50, 0, 0}};
    // The two vectors are the directions at the start and the end of the curve.
    const dxf::Nurbs n = dxf::Nurbs::interpolate(fit, {1, 0, 0}, {0, -1, 0});
    const auto pts = n.flatten(0.01);
    for (const auto& f : fit) {
        double best = 1e9;
        for (const auto& p : pts) best = std::min(best, dxf::length(p - f));
        // Much tighter than the flattening tolerance of 0.01: a sample merely near a fit point
        // would not do, so flatten() has to put a point at each fit point.
        EXPECT_LT(best, 1e-9);
    }
    EXPECT_NEAR(pts[1].y, 0.0, 0.05);  // leaves along +x
    const auto line = dxf::Nurbs::interpolate(std::vector<dxf::Vec3>{{0, 0, 0}, {4, 3, 0}});
    // Two fit points without end directions make a straight line, which must come out as its two
    // ends with nothing between them.
    EXPECT_EQ(line.flatten(0.01).size(), 2u);
}

TEST(DxfFlatten, BrokenSplinesFailWithAPolishMessage) {
    dxf::Nurbs n;
    n.degree = 2;
    n.control = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    // The count is right, 3 + 2 + 1 = 6, but the knots fall from 1 to 0.5, so the order alone
    // makes the spline invalid.
    n.knots = {0, 0, 0, 1, 0.5, 1};
    EXPECT_THROW(n.flatten(0.01), dxf::DxfError);
    n.knots = {0, 0, 0, 1, 1, 1};
    // The knots are mended first so that the zero weight is the only fault left when the message
    // is examined.
    n.weights = {1, 0, 1};
    try {
        n.flatten(0.01);
        // Reached only if flatten() returned normally; without it a missing exception would pass
        // unnoticed.
        FAIL();
    } catch (const dxf::DxfError& e) {
        // Only the Polish word for weights is looked for, so the rest of the message may be
        // reworded freely.
        EXPECT_NE(std::string(e.what()).find("wagi"), std::string::npos);
    }
    n.weights = {1, std::nan(""), 1};
    // NaN needs its own case: "weight <= 0" is false for it, so a check in that form would accept
    // it.
    EXPECT_THROW(n.flatten(0.01), dxf::DxfError);
    // A SPLINE with a knot count that does not fit gets clamped uniform knots.
    const auto doc = read(drawing("", text_dxf({{0, "SPLINE"}, {70, "8"}, {71, "3"}, {72, "2"}, {40, "0"}, {40, "1"},
                                                  {73, "4"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "2"}, {10, "3"},
                                                  {20, "2"}, {10, "4"}, {20, "0"}})));
    const auto pts = dxf::flatten(doc.entities[0]);
    // Four control points of degree 3 need 8 knots and the record has 2. Clamped knots make the
    // curve start and end on its first and last control points, which is what these two lines
    // test.
    EXPECT_EQ(pts.front(), (dxf::Vec3{0, 0, 0}));
    EXPECT_EQ(pts.back(), (dxf::Vec3{4, 0, 0}));
    const auto bad = read(drawing("", text_dxf({{0, "TEXT"}, {1, "x"}})));
    // An entity that is no curve is an error here, not an empty list of points.
    EXPECT_THROW(dxf::flatten(bad.entities[0]), dxf::DxfError);
}

TEST(DxfFlatten, PolylinesWithBulgesAndElevation) {
    const auto doc = read(drawing("", text_dxf({{0, "LWPOLYLINE"}, {90, "2"}, {70, "1"}, {38, "4"}, {10, "0"},
                                                {20, "0"}, {42, "1"}, {10, "10"}, {20, "0"}, {210, "0"},
                                                {220, "0"}, {230, "-1"}})));
    // Bulge 1 from (0, 0) to (10, 0) is a half circle of radius 5, and flag 70 = 1 adds the
    // closing chord. Extrusion -Z then changes the sign of x and of the elevation, so the shape
    // lies between x = -10 and 0 at z = -4.
    const auto pts = dxf::flatten(doc.entities[0], 0.01);
    EXPECT_EQ(pts.front(), pts.back());
    // A half circle below the chord (counter-clockwise in the mirrored system), closed by the chord.
    double miny = 0;
    for (const auto& p : pts) {
        miny = std::min(miny, p.y);
        EXPECT_LE(p.x, 1e-9);  // mirrored to the left
        EXPECT_EQ(p.z, -4.0);  // the elevation, seen from below
    }
    // The lowest point of the arc may fall between two samples, so y may miss -5 by up to the
    // tolerance of 0.01, with a little room for rounding.
    EXPECT_NEAR(miny, -5.0, 0.011);
}

// ---------------------------------------------------------------- hatches

TEST(DxfHatchPaths, EdgesChainIntoClosedLoops) {
    dxf::HatchEdge line1, arc, line2;
    line1.kind = dxf::EdgeKind::Line;
    line1.start = {0, 0};
    line1.end = {10, 0};
    arc.kind = dxf::EdgeKind::Arc;
    arc.center = {10, 5};
    arc.radius = 5;
    arc.start_angle = -90;
    arc.end_angle = 90;
    line2.kind = dxf::EdgeKind::Line;  // written backwards
    line2.start = {0, 0};
    line2.end = {10, 10};
    // The chain runs (0, 0) to (10, 0), then along the arc round (10, 5) up to (10, 10). The last
    // line starts at (0, 0), so it has to be turned round to lead from (10, 10) back to the start.
    // Without that the edges would not form one closed loop.
    const dxf::HatchEdge edges[] = {line1, arc, line2};
    dxf::HatchPath path;
    path.edges = edges;
    // The 2.0 is the elevation in the hatch's system, and comes back as z of every point.
    const auto loops = dxf::hatch_path_points(dxf::Ocs(), 2.0, path, 0.01);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].front(), loops[0].back());
    EXPECT_EQ(loops[0].front(), (dxf::Vec3{0, 0, 2}));
    // A gap starts a new sub-path.
    dxf::HatchEdge far = line1;
    far.start = {50, 50};
    far.end = {60, 50};
    const dxf::HatchEdge two[] = {line1, far};
    path.edges = two;
    // The first line ends at (10, 0) and the next begins at (50, 50). Neither end of the second
    // meets the first, so joining them would draw a line the hatch does not have.
    EXPECT_EQ(dxf::hatch_path_points(dxf::Ocs(), 0.0, path, 0.01).size(), 2u);
    // An unknown edge kind is an error, not a crash.
    dxf::HatchEdge odd = line1;
    odd.kind = static_cast<dxf::EdgeKind>(9);
    const dxf::HatchEdge bad[] = {odd};
    path.edges = bad;
    EXPECT_THROW(dxf::hatch_path_points(dxf::Ocs(), 0.0, path, 0.01), dxf::DxfError);
}

TEST(DxfHatchPaths, EdgesAfterASplineEdgeKeepTheirEnds) {
    // A square whose right side is a spline edge; most writers put the fit
    // point count 97 = 0 after it, which was taken for the path's count of
    // source objects: the two edges after it were lost and the loop closed
    // along the diagonal from (10, 10) to (0, 0).
    for (const bool old_form : {false, true}) {
        SCOPED_TRACE(old_form ? "without fit data" : "with a fit count of 0");
        // Three equal knots at each end of a degree 2 spline pin it to its outer control points,
        // so the edge runs exactly from (10, 0) to (10, 10) and meets its neighbours without a
        // gap.
        std::string spline = text_dxf({{72, "4"}, {94, "2"}, {73, "0"}, {74, "0"}, {95, "6"}, {96, "3"},
                                       {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"},
                                       {10, "10"}, {20, "0"}, {10, "12"}, {20, "5"}, {10, "10"}, {20, "10"}});
        if (!old_form) spline += text_dxf({{97, "0"}});
        const std::string hatch =
            text_dxf({{0, "HATCH"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {2, "SOLID"}, {70, "1"}, {71, "0"},
                      {91, "1"}, {92, "1"}, {93, "4"}, {72, "1"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}}) +
            spline +
            text_dxf({{72, "1"}, {10, "10"}, {20, "10"}, {11, "0"}, {21, "10"}, {72, "1"}, {10, "0"}, {20, "10"},
                      {11, "0"}, {21, "0"}, {97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}});
        dxf::ReadOptions strict;
        // With recovery off, a misread count cannot be hidden by a repair.
        strict.recover = false;
        const auto doc = dxf::read_memory(drawing("", hatch), strict);
        const auto* h = doc.entities.at(0).as<dxf::HatchData>();
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->paths.size(), 1u);
        // Must equal the count in group 93; fewer means that edges after the spline were taken for
        // something else.
        ASSERT_EQ(h->paths[0].edges.size(), 4u);
        // The 97 after the last edge is the path's own count of source objects, 0 here, and must
        // not be mixed up with the fit count inside the spline edge.
        EXPECT_TRUE(h->paths[0].sources.empty());
        // In this overload the coordinate system and elevation come from the hatch itself.
        const auto loops = dxf::hatch_path_points(*h, h->paths[0], 0.01);
        ASSERT_EQ(loops.size(), 1u);
        // Every edge's end is a point of the loop.
        for (const dxf::Vec3 corner : {dxf::Vec3{10, 0, 0}, dxf::Vec3{10, 10, 0}, dxf::Vec3{0, 10, 0}, dxf::Vec3{0, 0, 0}})
            EXPECT_NE(std::find(loops[0].begin(), loops[0].end(), corner), loops[0].end())
                << corner.x << " " << corner.y;
    }
}

// ---------------------------------------------------------------- text

TEST(DxfPlainText, TextCodes) {
    // Some rows need care. A numeric code takes exactly three digits, so "%%0321" is code 032, a
    // space, and then a plain "1". "%%%" gives one percent sign, the toggles for underline and the
    // like vanish, and an unknown code or a lone "%" stays as written.
    const std::pair<std::string, std::string> cases[] = {
        {"%%c10", "\u00D810"},        {"%%C10 %%D %%P0.1", "\u00D810 \u00B0 \u00B10.1"},
        {"100%%%", "100%"},           {"%%uunder%%u %%oover%%o %%kx", "under over x"},
        {"%%176", "\u00B0"},          {"50%", "50%"},
        {"%%x stays", "%%x stays"},   {"a^Ib ^J^ c", "a b ^c"},
        {"Zażółć", "Zażółć"},
        // Control codes by number behave as their caret forms: one line stays one line.
        {"a%%010b%%13c", "abc"},      {"a%%009b", "a b"},
        {"a%%127b", "ab"},            {"%%065%%0321", "A 1"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(dxf::text_plain(in), out) << in;
}

TEST(DxfPlainText, MTextCodes) {
    // Formatting codes disappear up to their semicolon, and stacked text becomes a fraction with
    // "/", whichever separator it had. An empty upper part drops the slash, so "\S^b;" gives "b".
    // Damaged input has set results too: a code without its semicolon is swallowed to the end,
    // while a lone backslash at the end and an unknown code are kept. The %% codes work here as
    // well.
    const std::pair<std::string, std::string> cases[] = {
        {"a\\Pb", "a\nb"},
        {"a\\~b", "a\u00A0b"},
        {"c:\\\\dir", "c:\\dir"},
        {"{\\fArial|b1|i0|c238|p34;Pogrubiony} tekst", "Pogrubiony tekst"},
        {"\\H2.5x;duży\\H1;", "duży"},
        {"\\C1;czerwony \\c255;x", "czerwony x"},
        {"\\S1^2; \\S3/4; \\S5#6;", "1/2 3/4 5/6"},
        {"\\S+0.1^-0.2;", "+0.1/-0.2"},
        {"\\S^b;", "b"},
        {"\\U+00D8 20", "\u00D8 20"},
        {"\\A1;\\pxqc;\\Lpod\\l\\Onad\\o\\Kprzek\\k", "podnadprzek"},
        {"\\Q15;\\W0.8;\\T1.1;x", "x"},
        {"\\{nawias\\}", "{nawias}"},
        {"%%c10 %%d", "\u00D810 \u00B0"},
        {"\\N\\X", "\n\n"},
        {"koniec\\", "koniec\\"},
        {"\\H2", ""},
        {"\\q?", "\\q?"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(dxf::mtext_plain(in), out) << in;
}

TEST(DxfPlainText, MTextRotation) {
    dxf::MTextData m;
    m.rotation = 30;
    EXPECT_EQ(dxf::mtext_rotation(m), 30.0);
    m.extrusion = {0, 0, -1};
    // Mirroring turns the direction (cos 30°, sin 30°) into (-cos 30°, sin 30°), which is 180 - 30
    // = 150 degrees.
    EXPECT_EQ(dxf::mtext_rotation(m), 150.0);  // seen from above
    m.has_direction = true;
    m.direction = {0, -2, 0};
    // The direction's length does not matter, and the angle is given in 0 to 360, so straight down
    // is 270 and not -90.
    EXPECT_EQ(dxf::mtext_rotation(m), 270.0);  // the direction wins
    m.direction = {1, 1, 0};
    // The extrusion is still -Z here, yet the answer is 45 and not 135: the direction vector is
    // already in world coordinates and must not be mirrored again.
    EXPECT_EQ(dxf::mtext_rotation(m), 45.0);
}

TEST(DxfPlainText, TextPlacementInItsSystem) {
    dxf::TextData t;
    t.insert = {5, 2, 0};
    t.align = {7, 2, 0};
    t.rotation = 30;
    auto p = dxf::text_placement(t);
    EXPECT_EQ(p.insert, (dxf::Vec3{5, 2, 0}));
    EXPECT_EQ(p.rotation, 30.0);
    EXPECT_FALSE(p.from_behind);
    t.extrusion = {0, 0, -1};  // a text of a mirrored block
    p = dxf::text_placement(t);
    EXPECT_EQ(p.insert, (dxf::Vec3{-5, 2, 0}));
    EXPECT_EQ(p.align, (dxf::Vec3{-7, 2, 0}));
    // Placement is returned in world terms: x changes sign for both points and the angle becomes
    // 180 - 30. from_behind must go with it, since the angle alone does not tell that the letters
    // are seen in mirror image.
    EXPECT_EQ(p.rotation, 150.0);
    EXPECT_TRUE(p.from_behind);
}

TEST(DxfFontData, TrueTypeFamilyBoldItalic) {
    const std::string tables =
        text_dxf({{0, "TABLE"}, {2, "STYLE"}, {0, "STYLE"}, {2, "Opis"}, {70, "0"}, {3, "arialbi.ttf"},
                  {1001, "ACAD"}, {1000, "Arial"}, {1071, std::to_string(0x3000022)}, {0, "STYLE"}, {2, "Plain"},
                  {70, "0"}, {3, "txt.shx"}, {0, "ENDTAB"}});
    const auto doc = read(drawing("", "", tables));
    // The name is looked up without regard to case: the table holds "Opis".
    const auto f = dxf::font_data(doc, "OPIS");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->family, "Arial");
    EXPECT_TRUE(f->bold);
    EXPECT_TRUE(f->italic);
    // A style naming only a shape font and carrying no ACAD data gives no result, the same as a
    // style that is not in the table.
    EXPECT_FALSE(dxf::font_data(doc, "Plain"));
    EXPECT_FALSE(dxf::font_data(doc, "Brak"));
}

// ---------------------------------------------------------------- virtual entities

std::map<std::string, int> types_of(const dxf::VirtualEntities& v) {
    // Counts by type name, which leaves out the order; tests that depend on order index the items
    // directly. A name seen for the first time starts at 0.
    std::map<std::string, int> out;
    for (const auto& ve : v) ++out[std::string(ve.entity.type)];
    return out;
}

TEST(DxfVirtual, InsertKeepsOwnAttributesAndPlacesGeometry) {
    const std::string blk = block("B", text_dxf({{0, "CIRCLE"}, {8, "0"}, {62, "0"}, {6, "BYBLOCK"}, {10, "1"},
                                                 {20, "0"}, {40, "2"}, {0, "LINE"}, {8, "OS"}, {62, "3"}, {10, "0"},
                                                 {20, "0"}, {11, "1"}, {21, "0"}, {0, "ATTDEF"}, {8, "0"}, {10, "0"},
                                                 {20, "0"}, {40, "1"}, {1, "x"}, {2, "NR"}, {70, "0"}, {0, "ATTDEF"},
                                                 {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "STAŁY"}, {2, "C"},
                                                 {70, "2"}}));
    const std::string ins = text_dxf({{0, "INSERT"}, {8, "A"}, {62, "1"}, {66, "1"}, {2, "B"}, {10, "10"}, {20, "20"},
                                      {41, "2"}, {42, "2"}, {50, "90"}, {0, "ATTRIB"}, {8, "0"}, {10, "10"},
                                      {20, "18"}, {40, "2"}, {1, "M10"}, {2, "NR"}, {70, "0"}, {0, "SEQEND"}});
    const auto doc = read(drawing(blk, ins));
    dxf::ExplodeBudget budget;
    const auto v = dxf::virtual_entities(doc, doc.entities[0], budget);
    // The block has four entities, but the ATTDEF "NR" is not constant and is left out: the ATTRIB
    // of the INSERT stands for it. The fourth item is that ATTRIB, placed after the block's own
    // entities.
    ASSERT_EQ(v.size(), 4u);  // circle, line, the constant ATTDEF as TEXT, the ATTRIB
    const auto& c = v.items[0];
    EXPECT_EQ(c.entity.type, "CIRCLE");
    EXPECT_EQ(c.entity.layer, "0");  // its own attributes: the reader applies the inheritance
    EXPECT_EQ(c.entity.color, 0);
    EXPECT_EQ(c.entity.linetype, "BYBLOCK");
    const auto* cd = c.entity.as<dxf::CircleData>();
    // The centre (1, 0) is scaled by 2 to (2, 0), turned by 90 degrees to (0, 2) and moved by (10,
    // 20) to (10, 22). The radius is scaled from 2 to 4.
    EXPECT_EQ(cd->center, (dxf::Vec3{10, 22, 0}));
    EXPECT_EQ(cd->radius, 4.0);
    EXPECT_EQ(v.items[1].entity.layer, "OS");
    EXPECT_EQ(v.items[2].entity.type, "TEXT");
    EXPECT_EQ(v.items[2].entity.as<dxf::TextData>()->text, "STAŁY");
    EXPECT_EQ(v.items[2].entity.as<dxf::TextData>()->height, 2.0);
    EXPECT_EQ(v.items[2].entity.as<dxf::TextData>()->rotation, 90.0);
    EXPECT_TRUE(v.items[3].attrib);
    EXPECT_EQ(v.items[3].entity.as<dxf::TextData>()->text, "M10");
    // The budget is charged for each entity returned; the ATTDEF that was left out costs nothing.
    EXPECT_EQ(budget.used(), 4u);
    // The source record stays reachable (XDATA and codes the typed data lacks).
    EXPECT_EQ(v.items[1].source, &doc.blocks[0].entities[1]);
}

TEST(DxfVirtual, MirroredAndNonUniformPlacements) {
    const std::string blk =
        block("B", text_dxf({{0, "ARC"}, {10, "5"}, {20, "0"}, {40, "1"}, {50, "10"}, {51, "80"}, {0, "LWPOLYLINE"},
                             {90, "2"}, {70, "0"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "2"}, {20, "0"}}));
    const std::string ents = text_dxf({{0, "INSERT"}, {2, "B"}, {10, "0"}, {20, "0"}, {41, "-1"}, {0, "INSERT"},
                                       {2, "B"}, {10, "0"}, {20, "0"}, {41, "2"}, {42, "1"}});
    const auto doc = read(drawing(blk, ents));
    dxf::ExplodeBudget budget;
    // Mirrored by a negative x scale: the arc keeps its numbers in the mirrored system.
    const auto m = dxf::virtual_entities(doc, doc.entities[0], budget);
    const auto* arc = m.items[0].entity.as<dxf::CircleData>();
    EXPECT_EQ(arc->extrusion, (dxf::Vec3{0, 0, -1}));
    // The centre keeps x = 5 because it is given in the mirrored system; in world terms the arc
    // lies round (-5, 0). Changing the extrusion and also the numbers would mirror it twice.
    EXPECT_EQ(arc->center, (dxf::Vec3{5, 0, 0}));
    EXPECT_EQ(arc->start_angle, 10.0);
    EXPECT_EQ(arc->end_angle, 80.0);
    // A bulge depends on the direction of travel, so it too keeps its sign as long as the mirrored
    // extrusion goes with it.
    EXPECT_EQ(m.items[1].entity.as<dxf::LwPolylineData>()->vertices[0].bulge, 1.0);
    // Stretched: an ellipse and a flattened polyline.
    const auto s = dxf::virtual_entities(doc, doc.entities[1], budget);
    EXPECT_EQ(s.items[0].entity.type, "ELLIPSE");
    const auto* el = s.items[0].entity.as<dxf::EllipseData>();
    EXPECT_EQ(el->center, (dxf::Vec3{10, 0, 0}));
    // The circle of radius 1 becomes 2 wide and 1 high in half axes, so the ratio is 0.5, and the
    // centre moves from (5, 0) to (10, 0).
    EXPECT_NEAR(el->ratio, 0.5, 1e-12);
    const auto* lw = s.items[1].entity.as<dxf::LwPolylineData>();
    // A bulge can describe only a circular arc. Under unequal scales the arc is therefore replaced
    // by many straight pieces, all with bulge 0.
    EXPECT_GT(lw->vertices.size(), 10u);
    for (const auto& vx : lw->vertices) {
        EXPECT_EQ(vx.bulge, 0.0);
        // On the stretched half circle (x-2)^2/4 + y^2 = 1 centred at (2, 0).
        EXPECT_NEAR(std::pow((vx.x - 2) / 2, 2) + vx.y * vx.y, 1.0, 1e-9);
    }
}

TEST(DxfVirtual, MinsertRowsColumnsAndDegeneratePlacements) {
    const std::string blk = block("P", text_dxf({{0, "POINT"}, {10, "0"}, {20, "0"}, {0, "CIRCLE"}, {10, "0"},
                                                 {20, "0"}, {40, "1"}}));
    const std::string ents = text_dxf({{0, "INSERT"}, {2, "P"}, {10, "0"}, {20, "0"}, {70, "3"}, {71, "2"}, {44, "5"},
                                       {45, "7"}, {50, "90"}, {0, "INSERT"}, {2, "P"}, {41, "0"}, {0, "INSERT"},
                                       {2, "NIE_MA"}});
    const auto doc = read(drawing(blk, ents));
    dxf::ExplodeBudget budget;
    const auto grid = dxf::virtual_entities(doc, doc.entities[0], budget);
    // 3 columns x 2 rows x 2 entities = 12.
    ASSERT_EQ(grid.size(), 12u);
    // Row by row; the spacing turns with the rotation.
    std::vector<dxf::Vec3> at;
    for (const auto& ve : grid)
        if (auto* p = ve.entity.as<dxf::PointData>()) at.push_back(p->location);
    ASSERT_EQ(at.size(), 6u);
    // The second column is at (5, 0) before the turn of 90 degrees and at (0, 5) after it. Item 3
    // opens the second row: (0, 7) turns into (-7, 0).
    EXPECT_EQ(at[1], (dxf::Vec3{0, 5, 0}));
    EXPECT_EQ(at[3], (dxf::Vec3{-7, 0, 0}));
    // A zero scale collapses the circle's plane: dropped and counted; the point stays.
    const auto flat = dxf::virtual_entities(doc, doc.entities[1], budget);
    EXPECT_EQ(flat.dropped, 1);
    EXPECT_EQ(flat.size(), 1u);
    const auto none = dxf::virtual_entities(doc, doc.entities[2], budget);
    // A reference to an undefined block does not throw; the flag sets it apart from a block that
    // is merely empty.
    EXPECT_TRUE(none.missing_block);
    EXPECT_TRUE(none.empty());
}

TEST(DxfVirtual, HugeMinsertArrayStopsAtTheBudgetInBoundedMemory) {
    // 30 000 × 30 000 cells of a two-entity block (1.8·10⁹ entities if
    // expanded): the list is sized by the budget, never by the counts in
    // the file, and never grows past it.
    const std::string blk = block("P", text_dxf({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {0, "CIRCLE"},
                                                 {10, "0"}, {20, "0"}, {40, "1"}}));
    const std::string ents = text_dxf({{0, "INSERT"}, {2, "P"}, {10, "0"}, {20, "0"}, {70, "30000"}, {71, "30000"},
                                       {44, "2"}, {45, "2"}});
    const auto doc = read(drawing(blk, ents));
    // A budget of 0 is included: nothing is returned, yet the list must still be marked as
    // truncated. The odd 7 stops in the middle of a two-entity cell.
    for (const std::size_t max : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{50'000}}) {
        dxf::ExplodeBudget budget(max);
        const auto v = dxf::virtual_entities(doc, doc.entities[0], budget);
        EXPECT_TRUE(v.truncated) << max;
        EXPECT_EQ(v.size(), max);
        // Capacity and not size is checked, since reserving room for the whole array up front
        // would use up the memory even if few items were stored.
        EXPECT_LE(v.items.capacity(), max + 1) << max;
        EXPECT_TRUE(budget.exhausted());
    }
    // A small array is sized exactly: its cells, then its attributes.
    const std::string small = text_dxf({{0, "INSERT"}, {2, "P"}, {10, "0"}, {20, "0"}, {70, "3"}, {71, "4"}});
    const auto doc2 = read(drawing(blk, small));
    dxf::ExplodeBudget budget;
    const auto v = dxf::virtual_entities(doc2, doc2.entities[0], budget);
    EXPECT_FALSE(v.truncated);
    EXPECT_EQ(v.size(), 24u);
    // 3 columns x 4 rows x 2 entities = 24, with no attributes to add.
    EXPECT_EQ(v.items.capacity(), 24u);
}

TEST(DxfVirtual, NestedInsertsAndTheBudget) {
    // Q inserts R twice, R holds a line: a tree of two levels.
    const std::string blocks = block("R", text_dxf({{0, "LINE"}, {8, "0"}, {62, "0"}, {10, "0"}, {20, "0"}, {11, "1"},
                                                    {21, "0"}})) +
                               block("Q", text_dxf({{0, "INSERT"}, {8, "WEW"}, {62, "5"}, {2, "R"}, {10, "10"},
                                                    {20, "0"}, {0, "INSERT"}, {2, "R"}, {10, "20"}, {20, "0"},
                                                    {50, "180"}})) +
                               block("SELF", text_dxf({{0, "INSERT"}, {2, "SELF"}, {10, "1"}, {20, "0"}}));
    const std::string ents = text_dxf({{0, "INSERT"}, {8, "ZEW"}, {2, "Q"}, {10, "0"}, {20, "100"}, {0, "INSERT"},
                                       {2, "SELF"}});
    const auto doc = read(drawing(blocks, ents));
    std::vector<std::pair<dxf::Vec3, std::string>> seen;
    dxf::ExplodeBudget budget;
    const auto st = dxf::explode_tree(doc, doc.entities[0], 16, budget,
                                      [&](const dxf::VirtualEntity& ve, int depth, std::span<const dxf::VirtualEntity* const> parents) {
                                          // The callback gets only entities that are not expanded
                                          // further. The INSERTs inside Q are at depth 1 and
                                          // appear just as parents of the lines at depth 2; the
                                          // outermost INSERT is not among the parents.
                                          EXPECT_EQ(depth, 2);
                                          // A failing ASSERT leaves only the lambda, not the test,
                                          // so the size of seen is checked again after the walk.
                                          ASSERT_EQ(parents.size(), 1u);
                                          seen.push_back({ve.entity.as<dxf::LineData>()->end, std::string(parents[0]->entity.layer)});
                                      });
    ASSERT_EQ(seen.size(), 2u);
    // The line's end (1, 0) is moved by (10, 0) in Q and by (0, 100) in the drawing. The second
    // reference turns it by 180 degrees first, giving (-1, 0) and then (19, 100).
    EXPECT_EQ(seen[0].first, (dxf::Vec3{11, 100, 0}));
    EXPECT_EQ(seen[0].second, "WEW");  // the enclosing reference, for the inheritance context
    EXPECT_EQ(seen[1].first, (dxf::Vec3{19, 100, 0}));
    EXPECT_EQ(st.too_deep, 0);
    // A block that inserts itself stops at the depth limit.
    dxf::ExplodeBudget b2;
    const auto self = dxf::explode_tree(doc, doc.entities[1], 16, b2, [](auto&&...) {});
    EXPECT_EQ(self.too_deep, 1);
    // Each expansion of SELF yields one more INSERT and uses one unit. With a limit of 16 the walk
    // makes 17 of them before it gives up the branch, which is counted once as too deep.
    EXPECT_EQ(b2.used(), 17u);
    // And a budget too small for a tree stops it, marked truncated.
    dxf::ExplodeBudget b3(2);
    const auto cut = dxf::explode_tree(doc, doc.entities[0], 16, b3, [](auto&&...) {});
    EXPECT_TRUE(cut.truncated);
    // The two INSERTs inside Q use up the budget of 2, so no line is ever reached and the callback
    // is not run.
    EXPECT_EQ(cut.visited, 0u);
}

TEST(DxfVirtual, LeaderLinesAndArrow) {
    const std::string tables = text_dxf({{0, "TABLE"}, {2, "DIMSTYLE"}, {0, "DIMSTYLE"}, {2, "Standard"}, {70, "0"},
                                         {41, "3"}, {40, "2"}, {0, "ENDTAB"}});
    const std::string ents = text_dxf({{0, "LEADER"}, {8, "L"}, {3, "Standard"}, {71, "1"}, {76, "3"}, {10, "0"},
                                       {20, "0"}, {10, "10"}, {20, "0"}, {10, "15"}, {20, "5"}});
    const auto doc = read(drawing("", ents, tables));
    dxf::ExplodeBudget budget;
    const auto v = dxf::virtual_entities(doc, doc.entities[0], budget);
    // Three vertices make two segments, and the arrow adds one SOLID after them.
    EXPECT_EQ(types_of(v), (std::map<std::string, int>{{"LINE", 2}, {"SOLID", 1}}));
    const auto* solid = v.items[2].entity.as<dxf::SolidData>();
    EXPECT_EQ(solid->corners[1], (dxf::Vec3{0, 0, 0}));  // the tip
    EXPECT_NEAR(solid->corners[0].x, 6.0, 1e-12);        // dimasz 3 x dimscale 2
    // The arrowhead is a third as wide as it is long, 6 / 3 = 2. The difference is signed, so it
    // also fixes the order of the two base corners.
    EXPECT_NEAR(solid->corners[2].y - solid->corners[0].y, 2.0, 1e-12);
    EXPECT_EQ(v.items[2].entity.layer, "L");
    // An entity with no record behind it has a null source, so code that follows source for
    // further data must test it first.
    EXPECT_EQ(v.items[2].source, nullptr);  // made up
    EXPECT_TRUE(v.items[2].entity.tags.empty());
}

TEST(DxfVirtual, ToleranceFrameAndSymbols) {
    const std::string ents =
        text_dxf({{0, "TOLERANCE"}, {3, "Standard"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"},
                  {1, "{\\Fgdt;j}%%v{\\Fgdt;n}0.1{\\Fgdt;m}%%vA%%vB^J{\\Fgdt;f}%%v0.05%%vA"}});
    const auto doc = read(drawing("", ents));
    dxf::ExplodeBudget budget;
    const auto v = dxf::virtual_entities(doc, doc.entities[0], budget);
    std::vector<std::string> texts;
    int lines = 0;
    for (const auto& ve : v) {
        if (auto* t = ve.entity.as<dxf::TextData>()) texts.push_back(std::string(t->text));
        if (ve.entity.kind == dxf::EntityType::Line) ++lines;
    }
    // ^J separates the rows and %%v the cells: four cells in the first row and three in the
    // second, read left to right. The gdt letters come out as Unicode symbols, joined with the
    // plain text of the same cell, as in the second one.
    EXPECT_EQ(texts, (std::vector<std::string>{"\u2316", "\u23000.1\u24C2", "A", "B", "\u2225", "0.05", "A"}));
    // Each of the 7 cells draws its own four sides, so a border between neighbours is counted
    // twice.
    EXPECT_EQ(lines, 4 * 7);
}

TEST(DxfVirtual, DimensionBlockAndOtherTypes) {
    const std::string blk = block("*D1", text_dxf({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"},
                                                   {0, "MTEXT"}, {10, "5"}, {20, "1"}, {40, "2.5"}, {1, "10"}}));
    const std::string ents = text_dxf({{0, "DIMENSION"}, {2, "*D1"}, {10, "0"}, {20, "0"}, {70, "0"},
                                       {0, "DIMENSION"}, {2, "*D9"}, {0, "LINE"}});
    const auto doc = read(drawing(blk, ents));
    dxf::ExplodeBudget budget;
    const auto v = dxf::virtual_entities(doc, doc.entities[0], budget);
    EXPECT_EQ(types_of(v), (std::map<std::string, int>{{"LINE", 1}, {"MTEXT", 1}}));
    // The picture of a dimension comes from the block it names, so a missing block is reported
    // just as for an INSERT.
    EXPECT_TRUE(dxf::virtual_entities(doc, doc.entities[1], budget).missing_block);
    // A LINE has no parts to give: the result is empty and no exception is thrown, so callers need
    // not ask has_virtual_entities() first.
    EXPECT_TRUE(dxf::virtual_entities(doc, doc.entities[2], budget).empty());
    EXPECT_FALSE(dxf::has_virtual_entities(dxf::EntityType::Line));
    EXPECT_TRUE(dxf::has_virtual_entities(dxf::EntityType::MultiLeader));
}

}  // namespace
