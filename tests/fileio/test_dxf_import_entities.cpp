// The DXF reader's type mapping: what each DXF type becomes, object
// coordinate systems (mirrored and tilted), ellipses, splines, hatches with
// their own patterns, solids, texts with alignment and fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "fileio/dxf/ocs.h"
#include "fileio/dxf_import_support.h"
#include "fileio/dxf_reader_impl.h"

namespace {

using namespace vm;
using namespace vm::test::dxfin;

// Builds the extrusion direction (groups 210, 220, 230) that fixes an entity's object coordinate
// system. It starts no entity of its own, so it has to be joined on after the entity it belongs to
// and before the next group 0.
std::string ext(double x, double y, double z) { return tags({{210, n(x)}, {220, n(y)}, {230, n(z)}}); }

// ---------------------------------------------------------------- curves

TEST(DxfImportMapping, MirroredArcAndCircle) {
    // With normal (0, 0, -1) the arbitrary axis rule gives an object x axis of (-1, 0, 0) and
    // leaves y alone, so x changes sign and y stays. The centres (5, 0) and (5, 3) therefore land
    // at (-5, 0) and (-5, 3).
    const auto r = import_entities(
        tags({{0, "ARC"}, {8, "0"}, {10, "5"}, {20, "0"}, {30, "0"}, {40, "2"}, {50, "10"}, {51, "80"}}) +
        ext(0, 0, -1) + tags({{0, "CIRCLE"}, {8, "0"}, {10, "5"}, {20, "3"}, {30, "0"}, {40, "2"}}) + ext(0, 0, -1));
    const auto e = all(*r.doc);
    // The casts below are static and check nothing at run time. They rely on this count and on
    // entities coming back in file order, so the assertion has to stop the test before an index or
    // a type can be wrong.
    ASSERT_EQ(e.size(), 2u);
    const auto& a = static_cast<const Arc&>(*e[0]);
    EXPECT_EQ(a.center, (Pt{-5, 0}));
    // Mirroring in x turns an angle t into 180 - t and reverses the sweep, so the ends swap: the
    // old end 80 gives the new start 100, and the old start 10 gives the new end 170.
    EXPECT_NEAR9(a.start, 100.0);
    EXPECT_NEAR9(a.end, 170.0);
    EXPECT_EQ(static_cast<const Circle&>(*e[1]).center, (Pt{-5, 3}));
}

TEST(DxfImportMapping, TiltedCircleBecomesAClosedPolylineOnTheCurve) {
    const double s = std::sqrt(0.5);
    // The normal (s, 0, s) leans 45 degrees, so seen from above the circle is an ellipse and can't
    // stay a Circle. The centre (1, 2, 3) is in object coordinates, and its z counts too: it moves
    // the projected x by 3·s.
    const auto r = import_entities(tags({{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "10"}}) +
                                   ext(s, 0, s));
    const auto pl = only<Polyline>(*r.doc);
    ASSERT_TRUE(pl);
    EXPECT_TRUE(pl->closed);
    EXPECT_GT(pl->vertices.size(), 20u);
    const dxf::Ocs ocs({s, 0, s});
    // Vertices lie on the projected circle; chords stay within 0.01 of it.
    auto dist = [&](Pt p) {
        // Brute-force distance from p to the projected circle, as the nearest of 20000 samples. On
        // radius 10 the samples lie about 0.0031 apart, so the result can be too large by roughly
        // 0.0016. The 0.005 allowances below cover that error.
        double best = 1e9;
        for (int i = 0; i < 20000; ++i) {
            const double t = 2 * std::numbers::pi * i / 20000;
            const dxf::Vec3 w = ocs.to_wcs({1 + 10 * std::cos(t), 2 + 10 * std::sin(t), 3});
            best = std::min(best, std::hypot(w.x - p.x, w.y - p.y));
        }
        return best;
    };
    const auto& v = pl->vertices;
    // Every fifth vertex is enough and keeps the cost down, as each dist call walks all 20000
    // samples.
    for (std::size_t i = 0; i < v.size(); i += 5) {
        EXPECT_LT(dist({v[i].x, v[i].y}), 0.005);
        // The modulo pairs the last vertex with the first, because a closed polyline has a chord
        // there too. The midpoint is tested since a chord strays furthest from the curve near its
        // middle.
        const Vertex& w = v[(i + 1) % v.size()];
        EXPECT_LT(dist({(v[i].x + w.x) / 2, (v[i].y + w.y) / 2}), 0.01 + 0.005);
    }
}

// Writes an LWPOLYLINE with its vertex count in group 90, the closed flag in 70 and one 10/20/42
// triple per vertex. What comes in extra (normal, elevation 38) follows the vertices, so the
// reader can't place a vertex for good until it has seen the whole entity.
std::string lwpoly(const std::vector<Vertex>& vs, bool closed, const std::string& extra = {}) {
    std::string s = tags({{0, "LWPOLYLINE"}, {8, "0"}, {90, std::to_string(vs.size())}, {70, closed ? "1" : "0"}});
    for (const Vertex& v : vs) s += tags({{10, n(v.x)}, {20, n(v.y)}, {42, n(v.bulge)}});
    return s + extra;
}

TEST(DxfImportMapping, LightweightPolylinesInEverySystem) {
    const std::vector<Vertex> vs{{0, 0, 0.5}, {10, 0, 0}, {10, 5, -0.25}};
    const double s = std::sqrt(0.5);
    // Five polylines: plain and closed, mirrored, tilted with elevation 2, then two with a single
    // vertex, one tilted and one plain.
    const auto r = import_entities(lwpoly(vs, true) + lwpoly(vs, false, ext(0, 0, -1)) +
                                   lwpoly(vs, false, ext(0, s, s) + tags({{38, "2"}})) +
                                   lwpoly({{3, 3, 0}}, false, ext(0, s, s)) + lwpoly({{3, 3, 0}}, false));
    const auto e = all(*r.doc);
    ASSERT_EQ(e.size(), 3u);  // one-vertex polylines give nothing, in any system
    const auto& plain = static_cast<const Polyline&>(*e[0]);
    EXPECT_EQ(plain.vertices, vs);
    EXPECT_TRUE(plain.closed);
    const auto& mirrored = static_cast<const Polyline&>(*e[1]);
    // A mirror flips the side on which an arc bulges, so each bulge changes sign along with x: 0.5
    // becomes -0.5 and -0.25 becomes 0.25. The negative zeros are only what negating 0 gives; as
    // doubles they compare equal to 0.
    EXPECT_EQ(mirrored.vertices, (std::vector<Vertex>{{-0.0, 0, -0.5}, {-10, 0, -0.0}, {-10, 5, 0.25}}));
    const auto& tilted = static_cast<const Polyline&>(*e[2]);
    const dxf::Ocs ocs({0, s, s});
    ASSERT_EQ(tilted.vertices.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The elevation from group 38 is the z of every vertex in the object system. For normal
        // (0, s, s) the vertex (10, 5, 2) goes to x = -10 and y = -5s + 2s, about -2.12, so a
        // reader that dropped the elevation would be off in y.
        const dxf::Vec3 w = ocs.to_wcs({vs[i].x, vs[i].y, 2});
        EXPECT_NEAR9(tilted.vertices[i].x, w.x);
        EXPECT_NEAR9(tilted.vertices[i].y, w.y);
        // An arc seen at a tilt is no longer circular and a bulge can't describe it. The polyline
        // keeps its three vertices and its arcs become straight chords.
        EXPECT_EQ(tilted.vertices[i].bulge, 0.0);
    }
}

// Writes the older POLYLINE form: a header, one VERTEX entity per point and a closing SEQEND. The
// extra tags go into the header, since the normal belongs to the polyline and not to its vertices.
// Flag 1 means closed and flag 8 means 3D, in which case the vertices carry flag 32.
std::string polyline2d(const std::vector<Vertex>& vs, int flags, const std::string& extra = {}) {
    std::string s = tags({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "1.5"},
                          {70, std::to_string(flags)}}) + extra;
    for (const Vertex& v : vs)
        s += tags({{0, "VERTEX"}, {8, "0"}, {10, n(v.x)}, {20, n(v.y)}, {30, "0"}, {42, n(v.bulge)},
                   {70, (flags & 8) ? "32" : "0"}});
    return s + tags({{0, "SEQEND"}, {8, "0"}});
}

TEST(DxfImportMapping, PolylinesTwoAndThreeDimensionalAndMeshes) {
    const std::vector<Vertex> vs{{0, 0, 1}, {10, 0, 0}, {10, 5, 0}};
    const double s = std::sqrt(0.5);
    // Flag 64 in the header marks a polyface mesh, which has no counterpart here. Its vertices and
    // SEQEND must be consumed with it, so that the mesh counts as one skipped entity.
    std::string mesh = tags({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "64"}, {71, "3"}, {72, "1"}});
    for (int i = 0; i < 3; ++i) mesh += tags({{0, "VERTEX"}, {8, "0"}, {10, n(i)}, {20, "0"}, {30, "0"}, {70, "192"}});
    mesh += tags({{0, "SEQEND"}, {8, "0"}});
    const auto r = import_entities(polyline2d(vs, 1) + polyline2d(vs, 0, ext(0, 0, -1)) + polyline2d(vs, 8) +
                                   polyline2d(vs, 0, ext(s, 0, s)) + mesh);
    const auto e = all(*r.doc);
    // Five polylines go in and four come out; the mesh is only reported.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(static_cast<const Polyline&>(*e[0]).vertices, vs);
    EXPECT_TRUE(static_cast<const Polyline&>(*e[0]).closed);
    EXPECT_EQ(static_cast<const Polyline&>(*e[1]).vertices,
              (std::vector<Vertex>{{-0.0, 0, -1}, {-10, 0, -0.0}, {-10, 5, -0.0}}));
    EXPECT_EQ(static_cast<const Polyline&>(*e[2]).vertices,
              (std::vector<Vertex>{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}}));  // 3D: no bulges
    // A tilted 2D polyline lies in its own plane like a lightweight one.
    const dxf::Ocs ocs({s, 0, s});
    const auto& tilted = static_cast<const Polyline&>(*e[3]);
    // The height 1.5 comes from the header's group 30, although the vertices themselves say 0. For
    // normal (s, 0, s) the vertex (10, 5) lands at x = -5s + 1.5s, about -2.47, and y = 10.
    const dxf::Vec3 w = ocs.to_wcs({10, 5, 1.5});
    EXPECT_NEAR9(tilted.vertices[2].x, w.x);
    EXPECT_NEAR9(tilted.vertices[2].y, w.y);
    EXPECT_EQ(r.report.skipped.get("POLYLINE (siatka)"), 1);
}

// Centre (1, 2), major axis vector (4, 0) relative to the centre, axis ratio 0.5. The limits s0
// and s1 are ellipse parameters in radians, unlike the degrees of an ARC.
std::string ellipse(double s0, double s1, const std::string& extra = {}) {
    return tags({{0, "ELLIPSE"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {11, "4"}, {21, "0"}, {31, "0"},
                 {40, "0.5"}, {41, n(s0)}, {42, n(s1)}}) +
           extra;
}

TEST(DxfImportMapping, Ellipses) {
    // In order: a quarter with a downward normal, a full ellipse, one whose start equals its end,
    // a half that starts at a negative parameter, and a half in a tilted plane.
    const auto r = import_entities(ellipse(0, std::numbers::pi / 2, ext(0, 0, -1)) + ellipse(0, 2 * std::numbers::pi) +
                                   ellipse(1, 1) + ellipse(-std::numbers::pi / 2, std::numbers::pi / 2) +
                                   ellipse(0, std::numbers::pi, ext(0.6, 0, 0.8)));
    const auto e = all(*r.doc);
    ASSERT_EQ(e.size(), 5u);
    const auto& m = static_cast<const Ellipse&>(*e[0]);
    // An ELLIPSE stores its centre and axis in world coordinates, so unlike the mirrored ARC they
    // stay where they are. The downward normal only reverses the direction in which the parameter
    // runs.
    EXPECT_EQ(m.center, (Pt{1, 2}));
    EXPECT_EQ(m.major, (Pt{4, 0}));
    // The reversal turns 0..π/2 into -π/2..0, and the start is brought into one turn as 3π/2.
    EXPECT_NEAR9(m.start, 3 * std::numbers::pi / 2);
    EXPECT_NEAR9(m.end, 0.0);
    // Equal limits mean a full ellipse, not an empty one, so 1..1 is read exactly like 0..2π.
    for (int i : {1, 2}) {
        EXPECT_EQ(static_cast<const Ellipse&>(*e[i]).start, 0.0);
        EXPECT_EQ(static_cast<const Ellipse&>(*e[i]).end, 2 * std::numbers::pi);
    }
    // A negative start is moved up by a whole turn: -π/2 becomes 3π/2. The start is then larger
    // than the end, and the arc passes through 0.
    EXPECT_NEAR9(static_cast<const Ellipse&>(*e[3]).start, 3 * std::numbers::pi / 2);
    EXPECT_NEAR9(static_cast<const Ellipse&>(*e[3]).end, std::numbers::pi / 2);
    EXPECT_EQ(e[4]->kind(), Kind::Polyline);  // a tilted ellipse
    EXPECT_FALSE(static_cast<const Polyline&>(*e[4]).closed);
}

TEST(DxfImportMapping, SplinesAreFlattenedAndBrokenOnesCounted) {
    // A cubic with 4 control points needs 4 + 3 + 1 = 8 knots, the count given in group 72.
    std::string good = tags({{0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, "3"}, {72, "8"}, {73, "4"}});
    for (double k : {0, 0, 0, 0, 1, 1, 1, 1}) good += tags({{40, n(k)}});
    for (auto [x, y] : {std::pair{0, 0}, {3, 5}, {7, 5}, {10, 0}}) good += tags({{10, n(x)}, {20, n(y)}, {30, "0"}});
    std::string bad = tags({{0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, "3"}, {72, "8"}, {73, "4"}});
    // The same curve, except that the knots fall from 2 to 1. Knots may not decrease, so the
    // spline can't be evaluated and is counted instead of drawn.
    for (double k : {0, 0, 0, 2, 1, 1, 1, 1}) bad += tags({{40, n(k)}});
    for (auto [x, y] : {std::pair{0, 0}, {3, 5}, {7, 5}, {10, 0}}) bad += tags({{10, n(x)}, {20, n(y)}, {30, "0"}});
    const auto r = import_entities(good + bad);
    const auto pl = only<Polyline>(*r.doc);
    ASSERT_TRUE(pl);
    // Three equal knots besides the first at either end clamp the curve, so it starts and ends
    // exactly on its outer control points. The flattened line has to keep these points without
    // rounding.
    EXPECT_EQ(pl->vertices.front(), (Vertex{0, 0, 0}));
    EXPECT_EQ(pl->vertices.back(), (Vertex{10, 0, 0}));
    EXPECT_GT(pl->vertices.size(), 10u);
    EXPECT_EQ(r.report.skipped.get("SPLINE (błąd)"), 1);
}

TEST(DxfImportMapping, PointsButNotOnDefpoints) {
    // The layer name is compared without regard to case, so DEFPOINTS and Defpoints are both left
    // out and share one entry in the report.
    const auto r = import_entities(tags({{0, "POINT"}, {8, "0"}, {10, "1"}, {20, "2"}}) +
                                   tags({{0, "POINT"}, {8, "DEFPOINTS"}, {10, "1"}, {20, "2"}}) +
                                   tags({{0, "POINT"}, {8, "Defpoints"}, {10, "1"}, {20, "2"}}));
    EXPECT_EQ(r.report.summary(), "Wczytano 1 obiektów (Punkt×1); pominięto: POINT (DEFPOINTS)×2");
    EXPECT_EQ(only<PointEnt>(*r.doc)->pos, (Pt{1, 2}));
}

// ---------------------------------------------------------------- solids

std::string solid(const char* type, std::vector<Pt> c, const std::string& extra = {}) {
    // Corner i is written to groups 10+i, 20+i and 30+i, so the third corner uses 12, 22 and 32.
    // Fewer than four corners simply leave the later groups out.
    std::string s = tags({{0, type}, {8, "0"}});
    for (std::size_t i = 0; i < c.size(); ++i)
        s += tags({{static_cast<int>(10 + i), n(c[i].x)}, {static_cast<int>(20 + i), n(c[i].y)},
                   {static_cast<int>(30 + i), "0"}});
    return s + extra;
}

// Turns corner points into straight vertices with bulge 0, the form in which a solid's outline is
// expected.
std::vector<Vertex> verts(std::vector<Pt> ps) {
    std::vector<Vertex> v;
    for (Pt p : ps) v.push_back({p.x, p.y, 0});
    return v;
}

TEST(DxfImportMapping, SolidsTracesAndFacesAsOutlines) {
    const Pt A{0, 0}, B{10, 0}, C{0, 5}, D{10, 5};
    // SOLID and TRACE list their corners in zigzag order, so A, B, C, D must become the outline A,
    // B, D, C or it would cross itself. 3DFACE lists them around the edge and keeps its order,
    // which is why it's given A, B, D, C here.
    const auto r = import_entities(solid("SOLID", {A, B, C, D}) + solid("SOLID", {A, B, C, C}) +
                                   solid("TRACE", {A, B, C, D}) + solid("3DFACE", {A, B, D, C}) +
                                   solid("SOLID", {A, B, C, D}, ext(0, 0, -1)) + solid("SOLID", {A, A}));
    const auto e = all(*r.doc);
    // The last solid has the same corner twice and encloses nothing, so it gives no entity.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(static_cast<const Polyline&>(*e[0]).vertices, verts({A, B, D, C}));
    EXPECT_TRUE(static_cast<const Polyline&>(*e[0]).closed);
    // A third corner repeated as the fourth means a triangle, and the duplicate is dropped.
    EXPECT_EQ(static_cast<const Polyline&>(*e[1]).vertices, verts({A, B, C}));
    EXPECT_EQ(static_cast<const Polyline&>(*e[2]).vertices, verts({A, B, D, C}));
    EXPECT_EQ(static_cast<const Polyline&>(*e[3]).vertices, verts({A, B, D, C}));
    // A solid in the mirrored system lands mirrored.
    EXPECT_EQ(static_cast<const Polyline&>(*e[4]).vertices, verts({{-0.0, 0}, {-10, 0}, {-10, 5}, {-0.0, 5}}));
}

// ---------------------------------------------------------------- texts

std::string text(const std::string& s, Pairs extra = {}) {
    // A text at insertion point (1, 2) with height 3. The alignment point, justification, rotation
    // or style come in extra, which follows the defaults inside the same entity.
    return tags({{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "3"}, {1, s}}) + tags(extra);
}

TEST(DxfImportMapping, TextAlignmentAndPlainText) {
    // Group 72 is the horizontal and 73 the vertical justification, and 11/21 is the alignment
    // point that goes with them. The six texts cover middle, fit, top right, a justification
    // without its point, a blank text and a missing height.
    const auto r = import_entities(
        text("środek %%c10", {{72, "4"}, {11, "5"}, {21, "6"}, {31, "0"}, {50, "30"}}) +
        text("dopasowany", {{72, "5"}, {11, "9"}, {21, "9"}, {31, "0"}}) +
        text("prawy górny", {{72, "2"}, {73, "3"}, {11, "7"}, {21, "8"}, {31, "0"}}) +
        text("bez punktu", {{72, "1"}}) + text("   ") +
        tags({{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {1, "bez wysokości"}}));
    const auto e = all(*r.doc);
    ASSERT_EQ(e.size(), 5u);  // a blank text gives nothing
    const auto& mid = static_cast<const Text&>(*e[0]);
    // The code %%c stands for the diameter sign and is replaced while reading.
    EXPECT_EQ(mid.text, "środek Ø10");
    EXPECT_EQ(mid.pos, (Pt{5, 6}));
    EXPECT_EQ(std::pair(mid.halign, mid.valign), std::pair(HAlign::Center, VAlign::Middle));
    EXPECT_EQ(mid.rotation, 30.0);
    EXPECT_EQ(mid.height, 3.0);
    const auto& fit = static_cast<const Text&>(*e[1]);
    // A fitted text is stretched between two points, which Text isn't given here. It falls back to
    // left and baseline, so it must use the insertion point (1, 2) and not the second point (9,
    // 9).
    EXPECT_EQ(fit.pos, (Pt{1, 2}));
    EXPECT_EQ(std::pair(fit.halign, fit.valign), std::pair(HAlign::Left, VAlign::Baseline));
    const auto& tr = static_cast<const Text&>(*e[2]);
    EXPECT_EQ(tr.pos, (Pt{7, 8}));
    EXPECT_EQ(std::pair(tr.halign, tr.valign), std::pair(HAlign::Right, VAlign::Top));
    EXPECT_EQ(static_cast<const Text&>(*e[3]).pos, (Pt{1, 2}));  // no alignment point: the insertion point
    // Without group 40 the height falls back to 2.5.
    EXPECT_EQ(static_cast<const Text&>(*e[4]).height, 2.5);
}

// The attachment in group 71 runs from 1 to 9 by rows from the top, left to right in each row: 1
// is top left, 5 is the centre and 9 is bottom right. The width in group 41 is kept small on
// purpose, so that wrapping would show.
std::string mtext(const std::string& s, int attach, Pairs extra = {}) {
    return tags({{0, "MTEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "2.5"}, {41, "5"},
                 {71, std::to_string(attach)}, {1, s}}) +
           tags(extra);
}

TEST(DxfImportMapping, MTextAttachmentLinesAndRotation) {
    // The font code and braces must vanish and \P must become a line break. The second text gives
    // its rotation as the direction vector (0, 1), hence 90 degrees, and the third as an angle.
    // The last holds nothing but a line break and is dropped as blank.
    const auto r = import_entities(mtext("{\\fArial|b1;pierwsza}\\Pdruga bardzo długa linia", 5) +
                                   mtext("x", 9, {{11, "0"}, {21, "1"}, {31, "0"}}) + mtext("x", 1, {{50, "45"}}) +
                                   mtext("\\P", 1));
    const auto e = all(*r.doc);
    ASSERT_EQ(e.size(), 3u);
    const auto& t = static_cast<const Text&>(*e[0]);
    EXPECT_EQ(t.text, "pierwsza\ndruga bardzo długa linia");  // not wrapped to its width
    EXPECT_EQ(std::pair(t.halign, t.valign), std::pair(HAlign::Center, VAlign::Middle));
    EXPECT_EQ(t.height, 2.5);
    const auto& br = static_cast<const Text&>(*e[1]);
    EXPECT_EQ(std::pair(br.halign, br.valign), std::pair(HAlign::Right, VAlign::Bottom));
    EXPECT_NEAR9(br.rotation, 90.0);
    EXPECT_NEAR9(static_cast<const Text&>(*e[2]).rotation, 45.0);
    EXPECT_EQ(std::pair(static_cast<const Text&>(*e[2]).halign, static_cast<const Text&>(*e[2]).valign),
              std::pair(HAlign::Left, VAlign::Top));
}

// The font family and its flags sit in the style's extended data under ACAD, groups 1000 and 1071.
// Group 3 names arial.ttf for every style written here, so a result of Verdana can only have come
// from the extended data.
std::string style(const std::string& name, const std::string& family, int flags) {
    return tags({{0, "STYLE"}, {2, name}, {70, "0"}, {40, "0"}, {41, "1"}, {3, "arial.ttf"}, {1001, "ACAD"},
                 {1000, family}, {1071, std::to_string(flags)}});
}

TEST(DxfImportMapping, FontsFromTextStyles) {
    const std::string styles = table("STYLE", style("Standard", "Times", 0) + style("Arial B", "Arial", 0x2000000) +
                                                  style("Kursywa", "Verdana", 0x1000000) +
                                                  tags({{0, "STYLE"}, {2, "BezDanych"}, {70, "0"}, {3, "txt"}}));
    // The texts name their styles in group 7. STANDARD and kursywa differ in case from the table,
    // BezDanych has no extended data and Brak isn't in the table at all.
    const auto r = import_entities(text("a", {{7, "STANDARD"}}) + text("b", {{7, "Arial B"}}) +
                                       text("c", {{7, "kursywa"}}) + text("d", {{7, "BezDanych"}}) +
                                       text("e", {{7, "Brak"}}) + mtext("f", 1, {{7, "Arial B"}}),
                                   {}, styles);
    const auto e = all(*r.doc);
    ASSERT_EQ(e.size(), 6u);
    auto font = [&](int i) {
        const auto& t = static_cast<const Text&>(*e[i]);
        return std::tuple(t.font, t.bold, t.italic);
    };
    // The Standard style keeps the default font, shown by an empty name, even though its extended
    // data says Times.
    EXPECT_EQ(font(0), std::tuple(std::string(), false, false));
    // Flag 0x2000000 means bold, and 0x1000000 in the next check means italic.
    EXPECT_EQ(font(1), std::tuple(std::string("Arial"), true, false));
    EXPECT_EQ(font(2), std::tuple(std::string("Verdana"), false, true));
    EXPECT_EQ(font(3), std::tuple(std::string(), false, false));
    // An unknown style isn't an error: the text is still imported, with the default font.
    EXPECT_EQ(font(4), std::tuple(std::string(), false, false));
    EXPECT_EQ(font(5), std::tuple(std::string("Arial"), true, false));
}

// ---------------------------------------------------------------- mirrored blocks

TEST(DxfImportMapping, TextsAndSolidsInAMirroredBlockLandWhereTheyShow) {
    // The block is inserted mirrored in x at (100, 0): its text stands at
    // x = 90 and runs to the left, its solid covers x 80..90.
    const std::string blk =
        block("M", text("AB", {{72, "0"}}) + solid("SOLID", {{10, 0}, {20, 0}, {10, 5}, {20, 5}}) +
                       tags({{0, "ATTDEF"}, {8, "0"}, {10, "10"}, {20, "10"}, {40, "2"}, {1, "STALY"}, {3, "?"},
                             {2, "T"}, {70, "2"}}) +
                       mtext("opis", 1));
    // The x scale of -1 with insertion at (100, 0) maps a block point x to 100 - x and leaves y as
    // it is. All the expected positions below follow from that.
    const auto r = import_entities(
        tags({{0, "INSERT"}, {8, "0"}, {2, "M"}, {10, "100"}, {20, "0"}, {30, "0"}, {41, "-1"}, {42, "1"}, {43, "1"}}),
        blk);
    const auto e = all(*r.doc);
    // The insert is resolved into its four parts, in block order: text, solid, attribute
    // definition, multiline text.
    ASSERT_EQ(e.size(), 4u);
    const auto& t = static_cast<const Text&>(*e[0]);
    EXPECT_NEAR9(t.pos.x, 99.0);  // the insertion point (1, 2) mirrored
    EXPECT_NEAR9(t.pos.y, 2.0);
    EXPECT_NEAR9(t.rotation, 0.0);
    EXPECT_EQ(t.halign, HAlign::Right);  // reads from the right end, so it covers the same place
    const auto& s = static_cast<const Polyline&>(*e[1]);
    ASSERT_EQ(s.vertices.size(), 4u);
    for (const Vertex& v : s.vertices) {
        // The solid's corners at x 10 and 20 go to 90 and 80. The small margin only absorbs
        // rounding.
        EXPECT_GE(v.x, 80.0 - 1e-9);
        EXPECT_LE(v.x, 90.0 + 1e-9);
    }
    // The ATTDEF has flag 2, a constant attribute, so its value is shown as ordinary text. Its
    // point x = 10 lands at 100 - 10 = 90.
    EXPECT_NEAR9(static_cast<const Text&>(*e[2]).pos.x, 90.0);
    // The top-left MTEXT hangs to the left of its point: top-right, upright.
    const auto& m = static_cast<const Text&>(*e[3]);
    EXPECT_NEAR9(m.pos.x, 99.0);
    EXPECT_NEAR9(m.rotation, 0.0);
    EXPECT_EQ(std::pair(m.halign, m.valign), std::pair(HAlign::Right, VAlign::Top));
}

// ---------------------------------------------------------------- hatches

// A HATCH with polyline boundary paths (each a list of points and its flags)
// and the given pattern part.
std::string hatch(const std::vector<std::pair<int, std::vector<Pt>>>& paths, const std::string& name, bool solid_fill,
                  const std::string& pattern = {}, const std::string& extra = {}) {
    // The order of groups matters in a HATCH, because numbers such as 10, 72 and 73 are used again
    // with another meaning inside the paths. The header has to come first, then the path count in
    // 91, the paths, the pattern lines and the seed point count in 98.
    std::string s = tags({{0, "HATCH"}, {8, "0"}, {100, "AcDbHatch"}, {10, "0"}, {20, "0"}, {30, "0"}}) + extra +
                    tags({{2, name}, {70, solid_fill ? "1" : "0"}, {71, "0"}, {91, std::to_string(paths.size())}});
    for (const auto& [flags, pts] : paths) {
        // Bit 2 marks a polyline path and is added for the caller, who passes just the other
        // flags. Group 73 closes the path, so the first point isn't repeated at the end.
        s += tags({{92, std::to_string(flags | 2)}, {72, "0"}, {73, "1"}, {93, std::to_string(pts.size())}});
        for (Pt p : pts) s += tags({{10, n(p.x)}, {20, n(p.y)}});
        s += tags({{97, "0"}});
    }
    return s + tags({{75, "0"}, {76, "1"}}) + pattern + tags({{98, "0"}});
}

// Scale and angle are only written to the header; the lines go out exactly as given. The caller
// must pass a pattern that is already scaled and rotated by the same values, since that is how a
// HATCH stores its lines.
std::string pattern_tags(const hatch::Pattern& p, double scale, double angle) {
    std::string s = tags({{52, n(angle)}, {41, n(scale)}, {77, "0"}, {78, std::to_string(p.size())}});
    for (const hatch::LineFamily& f : p) {
        s += tags({{53, n(f.angle)}, {43, n(f.base.x)}, {44, n(f.base.y)}, {45, n(f.offset.x)}, {46, n(f.offset.y)},
                   {79, std::to_string(f.dashes.size())}});
        for (double d : f.dashes) s += tags({{49, n(d)}});
    }
    return s;
}

const std::vector<Pt> SQUARE{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(DxfImportMapping, HatchesWithLibraryAndOwnPatterns) {
    // Two line families, the second without dashes and so continuous, which also covers a dash
    // count of 0.
    const hatch::Pattern own{{15.0, {0, 0}, {0.5, 2.0}, {1.0, -0.5}}, {105.0, {0, 0}, {-2.0, 0.5}, {}}};
    const auto r = import_entities(
        hatch({{1, SQUARE}}, "ansi31", false, pattern_tags(*hatch::scaled_pattern("ANSI31", 2, 30), 2, 30)) +
        hatch({{1, SQUARE}}, "WLASNY", false, pattern_tags(hatch::scale_pattern(own, 3, 45), 3, 45)) +
        hatch({{1, SQUARE}, {8, {{1, 1}, {2, 1}, {2, 2}}}}, "SOLID", true) +
        hatch({{1, SQUARE}}, "NIEZNANY", false, tags({{52, "0"}, {41, "0"}, {77, "0"}, {78, "0"}})) +
        hatch({{1, {{0, 0}, {1, 1}}}}, "ANSI31", false));
    const auto e = all(*r.doc);
    ASSERT_EQ(e.size(), 4u);
    const auto& lib = static_cast<const Hatch&>(*e[0]);
    // The name was given in lower case and comes back in the library's spelling. Since the lines
    // match the library pattern at scale 2 and angle 30, the hatch needs no definition of its own.
    EXPECT_EQ(lib.pattern, "ANSI31");
    EXPECT_DOUBLE_EQ(lib.scale, 2.0);
    EXPECT_DOUBLE_EQ(lib.angle, 30.0);
    EXPECT_FALSE(lib.base);
    EXPECT_EQ(lib.loops, (Paths{SQUARE}));
    const auto& mine = static_cast<const Hatch&>(*e[1]);
    EXPECT_EQ(mine.pattern, "WLASNY");
    ASSERT_TRUE(mine.base);
    ASSERT_EQ(mine.base->size(), 2u);
    // The file holds the lines scaled by 3 and turned by 45 degrees. The reader has to undo both,
    // so that base holds the unscaled pattern; otherwise scale and angle would take effect twice.
    EXPECT_TRUE(dxf_reader::detail::same_pattern(*mine.base, own));
    const auto& fill = static_cast<const Hatch&>(*e[2]);
    EXPECT_TRUE(fill.is_solid());
    EXPECT_EQ(fill.loops.size(), 1u);  // the text box path is left out
    const auto& unknown = static_cast<const Hatch&>(*e[3]);
    // The name survives even without pattern lines, and the warning tells the user what is drawn
    // in its place.
    EXPECT_EQ(unknown.pattern, "NIEZNANY");
    EXPECT_EQ(unknown.scale, 1.0);  // scale 0 counts as 1
    EXPECT_EQ(r.report.warnings,
              std::vector<std::string>{"wzór kreskowania NIEZNANY bez definicji — pokazany jako ANSI31"});
    // The fifth hatch has a boundary of only two points, which encloses no area, so it is counted
    // here and gives no entity.
    EXPECT_EQ(r.report.skipped.get("HATCH (bez obrysu)"), 1);
}

TEST(DxfImportMapping, ABrokenHatchEdgeCostsOnlyItsPath) {
    // Written out tag by tag because hatch() can produce only polyline paths, and this one needs a
    // spline edge in its second path.
    std::string s = tags({{0, "HATCH"}, {8, "0"}, {100, "AcDbHatch"}, {10, "0"}, {20, "0"}, {30, "0"}, {2, "SOLID"},
                          {70, "1"}, {71, "0"}, {91, "2"}});
    s += tags({{92, "3"}, {72, "0"}, {73, "1"}, {93, "4"}});
    for (Pt p : SQUARE) s += tags({{10, n(p.x)}, {20, n(p.y)}});
    // The second path has one edge of type 4, a spline of degree 3 with 8 knots and 4 control
    // points. The knots fall from 5 to 1 and make it invalid.
    s += tags({{97, "0"}, {92, "1"}, {93, "1"}, {72, "4"}, {94, "3"}, {73, "0"}, {74, "0"}, {95, "8"}, {96, "4"}});
    for (double k : {0, 0, 0, 5, 1, 1, 1, 1}) s += tags({{40, n(k)}});
    for (Pt p : SQUARE) s += tags({{10, n(p.x)}, {20, n(p.y)}});
    s += tags({{97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}});
    const auto r = import_entities(s);
    // The reader must step over the rest of the bad edge and still finish the entity. The hatch is
    // imported with its good path, and the lost path is reported beside it.
    EXPECT_EQ(r.report.summary(), "Wczytano 1 obiektów (Kreskowanie×1); pominięto: HATCH (zła krawędź)×1");
}

// ---------------------------------------------------------------- exploded kinds

TEST(DxfImportMapping, ExplodedDimensionPartsTakeTheDimensionsAttributes) {
    // A two-line angular dimension is read as its block's parts, which take
    // the dimension's layer and colour through layer 0 and by-block colour.
    const std::string blk = block("*D1", line(0, 0, 10, 0, "0", {{62, "0"}}) + line(0, 0, 0, 10, "0", {{62, "0"}}) +
                                             text("45°", {{62, "0"}}));
    // Type 2 in group 70 is the two-line angular dimension, and group 2 names the block that holds
    // its drawn parts.
    const auto r = import_entities(tags({{0, "DIMENSION"}, {8, "WYMIARY"}, {62, "3"}, {2, "*D1"}, {10, "0"}, {20, "0"},
                                         {30, "0"}, {70, "2"}, {13, "1"}, {23, "0"}, {14, "2"}, {24, "0"}, {15, "0"},
                                         {25, "1"}, {16, "0"}, {26, "2"}}),
                                   blk);
    const auto e = all(*r.doc);
    // Only the two lines and the text come back. The dimension gives no entity of its own and
    // isn't reported as skipped.
    ASSERT_EQ(e.size(), 3u);
    for (const ConstEntityPtr& x : e) {
        EXPECT_EQ(x->layer, "WYMIARY");
        EXPECT_EQ(x->color, 3);
    }
    EXPECT_EQ(r.report.summary(), "Wczytano 3 obiektów (Linia×2, Tekst×1)");
}

TEST(DxfImportMapping, LeadersAreReadAsTheirLines) {
    // Three vertices in repeated 10/20/30 groups, with the arrowhead switched on by group 71.
    const auto r = import_entities(tags({{0, "LEADER"}, {8, "OPISY"}, {3, "Standard"}, {71, "1"}, {72, "0"}, {76, "3"},
                                         {10, "0"}, {20, "0"}, {30, "0"}, {10, "10"}, {20, "10"}, {30, "0"}, {10, "20"},
                                         {20, "10"}, {30, "0"}}));
    // The checks are loose on purpose: they accept separate lines or a polyline and don't fix how
    // the arrowhead is made up. What must hold is that every part keeps the leader's layer.
    EXPECT_GE(r.doc->entities.size(), 2u);
    for (const EntityPtr& x : r.doc->entities) EXPECT_EQ(x->layer, "OPISY");
    EXPECT_GE(r.report.imported.get("Linia") + r.report.imported.get("Polilinia"), 1);
}

TEST(DxfImportMapping, OtherTypesAreSkippedByTheirNames) {
    // Types without a mapping are counted under their DXF names, and the summary lists them in the
    // order in which they were met.
    const auto r = import_entities(tags({{0, "HELIX"}, {8, "0"}}) + tags({{0, "3DSOLID"}, {8, "0"}}) +
                                   tags({{0, "MESH"}, {8, "0"}}) + tags({{0, "WIPEOUT"}, {8, "0"}}));
    EXPECT_EQ(r.report.summary(), "Wczytano 0 obiektów; pominięto: HELIX×1, 3DSOLID×1, MESH×1, WIPEOUT×1");
}

}  // namespace
