// Fillet and chamfer: every pairing, every refusal and the whole-polyline
// mode; the drawing is never changed by the operation itself.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/model/document.h"
#include "core/modify/entity_segs.h"
#include "engine/modify/fillet.h"
#include "support/docdump.h"
#include "support/edit_error.h"

using namespace vm;
using namespace vm::modify;

namespace {
constexpr double PI = std::numbers::pi;
// A bulge is the tangent of a quarter of the swept angle, so 90° gives tan(22.5°), about 0.414. It
// is positive for a counter-clockwise arc and negative for a clockwise one.
const double B45 = std::tan(PI / 8);  // the bulge of a quarter arc

// Builds a drawing entity by entity; each helper returns the new id, which the tests pass on to
// the operations.
struct Drawing {
    Document doc;
    int add(EntityPtr e) { return doc.add(e); }
    int line(Pt a, Pt b) { return add(make<Line>(a, b)); }
    int poly(std::vector<Vertex> v, bool closed) { return add(make<Polyline>(std::move(v), closed)); }
};

// The cast is unchecked, so T must be the real type of the entity. The reference is borrowed from
// it and must not outlive the Edit or the document that holds it.
template <class T>
const T& as(const EntityPtr& e) {
    return static_cast<const T&>(*e);
}

void expect_pt(Pt a, Pt b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// Angles in degrees, equal modulo 360 (a stored 360 is a 0).
void expect_angle(double got, double want) { EXPECT_NEAR(std::remainder(got - want, 360.0), 0.0, 1e-9) << got; }

// A wrong size ends this helper before the loop can read past the shorter list, but the calling
// test goes on.
void expect_vertices(const std::vector<Vertex>& got, const std::vector<Vertex>& want, double tol = 1e-9) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << i;
        EXPECT_NEAR(got[i].bulge, want[i].bulge, tol) << i;
    }
}

using vm::test::error_of;

// Counter-clockwise, so its rounded corners get positive bulges. The first vertex is not repeated:
// when closed, the last edge runs from (0, 50) back to (0, 0).
const std::vector<Vertex> RECT{{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}};
}  // namespace

// The picks decide which side of the crossing each line keeps. With picks on the positive sides
// and radius 5, the centre is 5 from both lines at (5, 5), and the lines are cut at the tangent
// points (5, 0) and (0, 5).
TEST(Fillet, CrossingLinesGetAQuarterArcAndLoseTheirEnds) {
    Drawing d;
    const int a = d.line({-10, 0}, {20, 0});
    const int b = d.line({0, -10}, {0, 20});
    // Only the first picked line gets a layer and a colour, so the checks on the arc below show
    // that it takes them from that line.
    d.doc.entities.get(a)->layer = "K";
    d.doc.entities.get(a)->color = 3;
    // A dump of the whole drawing is compared after the call: the operation may only describe its
    // changes in the Edit, not apply them.
    const auto before = test::doc_dump(d.doc);
    const Edit ed = corner(d.doc, a, {15, 0}, b, {0, 15}, CornerMode::Fillet, 5);
    EXPECT_EQ(test::doc_dump(d.doc), before);
    EXPECT_EQ(ed.msg, "Zaokrąglono.");
    ASSERT_EQ(ed.changes.size(), 2u);
    EXPECT_EQ(ed.changes[0].first, a);
    // A changed line starts at the end that is kept and finishes at the tangent point, so its
    // direction can flip: this one ran from -10 to 20 and now runs from 20 to 5.
    expect_pt(as<Line>(ed.changes[0].second).p1, {20, 0});
    expect_pt(as<Line>(ed.changes[0].second).p2, {5, 0});
    expect_pt(as<Line>(ed.changes[1].second).p1, {0, 20});
    expect_pt(as<Line>(ed.changes[1].second).p2, {0, 5});
    ASSERT_EQ(ed.adds.size(), 1u);
    const auto& arc = as<Arc>(ed.adds[0]);
    expect_pt(arc.center, {5, 5});
    EXPECT_NEAR(arc.radius, 5, 1e-9);
    // Seen from (5, 5), the tangent point (0, 5) lies at 180° and (5, 0) at 270°. Arcs run
    // counter-clockwise, so the start comes from the second line here.
    expect_angle(arc.start, 180);
    expect_angle(arc.end, 270);
    EXPECT_EQ(arc.layer, "K");
    EXPECT_EQ(arc.color, 3);
    EXPECT_TRUE(ed.removes.empty());

    // Picked on the other sides: the other quarter, the other ends kept.
    const Edit other = corner(d.doc, a, {-5, 0}, b, {0, -5}, CornerMode::Fillet, 5);
    expect_pt(as<Line>(other.changes[0].second).p1, {-10, 0});
    expect_pt(as<Line>(other.changes[1].second).p1, {0, -10});
    expect_pt(as<Arc>(other.adds[0]).center, {-5, -5});
    // Around (-5, -5) the tangent points are (0, -5) at 0° and (-5, 0) at 90°.
    expect_angle(as<Arc>(other.adds[0]).start, 0);
    expect_angle(as<Arc>(other.adds[0]).end, 90);
}

// Both lines begin 10 away from the corner (0, 0), while the tangent points are only 5 away, so
// the near ends move towards the corner instead of being cut back.
TEST(Fillet, LinesShortOfTheCornerAreExtendedAndChamferedByTwoDistances) {
    Drawing d;
    const int a = d.line({10, 0}, {20, 0});
    const int b = d.line({0, 10}, {0, 20});
    Edit ed = corner(d.doc, a, {15, 0}, b, {0, 15}, CornerMode::Fillet, 5);
    expect_pt(as<Line>(ed.changes[0].second).p2, {5, 0});
    expect_pt(as<Line>(ed.changes[1].second).p2, {0, 5});

    // 5 along the first picked line, 3 along the second, whichever is which.
    ed = corner(d.doc, a, {15, 0}, b, {0, 15}, CornerMode::Chamfer, 5, 3);
    EXPECT_EQ(ed.msg, "Sfazowano.");
    expect_pt(as<Line>(ed.changes[0].second).p2, {5, 0});
    expect_pt(as<Line>(ed.changes[1].second).p2, {0, 3});
    ASSERT_EQ(ed.adds.size(), 1u);
    expect_pt(as<Line>(ed.adds[0]).p1, {5, 0});
    expect_pt(as<Line>(ed.adds[0]).p2, {0, 3});
    // With the picks swapped, the changes follow the order of picking and the first distance, 5,
    // now goes along b.
    ed = corner(d.doc, b, {0, 15}, a, {15, 0}, CornerMode::Chamfer, 5, 3);
    EXPECT_EQ(ed.changes[0].first, b);
    expect_pt(as<Line>(ed.changes[0].second).p2, {0, 5});
    expect_pt(as<Line>(ed.changes[1].second).p2, {3, 0});
    // b defaults to a.
    ed = corner(d.doc, a, {15, 0}, b, {0, 15}, CornerMode::Chamfer, 4);
    expect_pt(as<Line>(ed.adds[0]).p2, {0, 4});
}

// The lines meet at (3, 0). One runs past it and is trimmed, the other starts at (3, 4) and is
// extended down to it; no arc or cut of zero size is added.
TEST(Fillet, ZeroClosesTheCornerSharply) {
    Drawing d;
    const int a = d.line({-10, 0}, {20, 0});
    const int b = d.line({3, 4}, {3, 20});
    for (auto [mode, x, y] : {std::tuple{CornerMode::Fillet, 0.0, 0.0}, std::tuple{CornerMode::Chamfer, 0.0, 0.0}}) {
        const Edit ed = corner(d.doc, a, {15, 0}, b, {3, 15}, mode, x, y);
        EXPECT_EQ(ed.msg, "Narożnik domknięty.");
        EXPECT_TRUE(ed.adds.empty());
        expect_pt(as<Line>(ed.changes[0].second).p2, {3, 0});
        expect_pt(as<Line>(ed.changes[1].second).p2, {3, 0});
    }
    // One chamfer distance alone still cuts.
    const Edit ed = corner(d.doc, a, {15, 0}, b, {3, 15}, CornerMode::Chamfer, 0, 2);
    // The distance 0 leaves the first line ending in the corner (3, 0), and the 2 goes up the
    // second one to (3, 2).
    EXPECT_EQ(ed.msg, "Sfazowano.");
    expect_pt(as<Line>(ed.adds[0]).p1, {3, 0});
    expect_pt(as<Line>(ed.adds[0]).p2, {3, 2});
}

TEST(Fillet, RefusalsOfTwoLines) {
    Drawing d;
    const int h = d.line({0, 0}, {100, 0});
    const int par = d.line({0, 10}, {100, 10});
    // The angle is chosen to fall between two tolerances: large enough for an intersection to be
    // found, yet too small for a usable corner. The two cases give different messages.
    const double tiny = std::tan(5e-7);
    const int nearly = d.line({0, 0}, {100, 100 * tiny});  // 5e-7 rad, not parallel to the kernel
    const int back = d.line({-100, -100 * tiny}, {0, 0});
    const int v = d.line({20, -30}, {20, 30});
    const int zero = d.line({50, 50}, {50, 50});
    // The second distance is left out, so a chamfer here uses the same one on both lines.
    const auto err = [&](int e1, Pt p1, int e2, Pt p2, CornerMode m, double a) {
        return error_of([&] { corner(d.doc, e1, p1, e2, p2, m, a); });
    };
    EXPECT_EQ(err(h, {50, 0}, par, {50, 10}, CornerMode::Fillet, 5), "Linie są równoległe.");
    // One line picked twice is treated as a pair of parallel lines; only a polyline may be picked
    // twice for a corner.
    EXPECT_EQ(err(h, {50, 0}, h, {60, 0}, CornerMode::Fillet, 5), "Linie są równoległe.");
    EXPECT_EQ(err(h, {50, 0}, nearly, {50, 0}, CornerMode::Fillet, 5),
              "Linie są równoległe/współliniowe — brak narożnika.");
    // The kept parts point almost opposite ways here, while with the line before they point almost
    // the same way. Both ends of the angle range have to be refused.
    EXPECT_EQ(err(h, {50, 0}, back, {-50, 0}, CornerMode::Chamfer, 5),
              "Linie są równoległe/współliniowe — brak narożnika.");
    // At a right angle the tangent points lie one radius from the corner. The upper part of the
    // vertical line is only 30 long, so 40 does not fit, although the other line has 80 to spare.
    EXPECT_EQ(err(h, {50, 0}, v, {20, 20}, CornerMode::Fillet, 40), "Promień / faza za duża dla tych linii.");
    EXPECT_EQ(err(h, {50, 0}, v, {20, 20}, CornerMode::Chamfer, 31), "Promień / faza za duża dla tych linii.");
    // A distance equal to the length available still fits; the limit itself is included.
    EXPECT_EQ(err(h, {50, 0}, v, {20, 20}, CornerMode::Chamfer, 30), "");
    EXPECT_EQ(err(h, {50, 0}, 99, {20, 20}, CornerMode::Fillet, 5), "Wskaż dwa obiekty.");
    // A line without length has no direction: a fillet cannot round it; a
    // chamfer finds no corner with it.
    EXPECT_EQ(err(h, {50, 0}, zero, {50, 50}, CornerMode::Fillet, 5),
              "Zaokrąglać można linie, łuki i okręgi (albo krawędzie jednej polilinii).");
    // The degenerate line is refused before the radius is looked at, and in either position;
    // otherwise a radius of 0 would go on to look for a corner.
    EXPECT_EQ(err(zero, {50, 50}, h, {50, 0}, CornerMode::Fillet, 0),
              "Zaokrąglać można linie, łuki i okręgi (albo krawędzie jednej polilinii).");
    EXPECT_EQ(err(h, {50, 0}, zero, {50, 50}, CornerMode::Chamfer, 5), "Linie są równoległe.");
}

// A circle has no ends to trim, so only the line appears among the changes. The gap between them
// is 1 and the fillet has radius 2, so its centre lies below the line.
TEST(Fillet, LineAndCircleKeepTheCircleWhole) {
    Drawing d;
    const int l = d.line({-30, 11}, {30, 11});
    const int c = d.add(make<Circle>(Pt{0, 0}, 10.0));
    const Edit ed = corner(d.doc, l, {20, 11}, c, {8, 6}, CornerMode::Fillet, 2);
    EXPECT_EQ(ed.msg, "Zaokrąglono.");
    // The centre is 2 below the line, at y = 9, and 10 + 2 = 12 from the circle's centre, so x² =
    // 12² - 9² = 63 and x is about 7.94. The same height on the left gives the mirrored solution.
    const double x = std::sqrt(144.0 - 81.0);
    ASSERT_EQ(ed.changes.size(), 1u);
    EXPECT_EQ(ed.changes[0].first, l);
    expect_pt(as<Line>(ed.changes[0].second).p1, {30, 11});
    expect_pt(as<Line>(ed.changes[0].second).p2, {x, 11});
    const auto& arc = as<Arc>(ed.adds[0]);
    expect_pt(arc.center, {x, 9});
    EXPECT_NEAR(arc.radius, 2, 1e-9);
    // Counter-clockwise from the tangent point on the line to the one on the circle.
    expect_pt(arc.point_at_angle(arc.start), {x, 11}, 1e-9);
    // The circles touch on the line joining their centres, so the tangent point is the fillet
    // centre scaled from distance 12 to 10.
    expect_pt(arc.point_at_angle(arc.end), Pt{x, 9} * (10.0 / 12.0), 1e-9);

    // The picks choose among the candidates: on the left, the left one.
    const Edit left = corner(d.doc, l, {-20, 11}, c, {-8, 6}, CornerMode::Fillet, 2);
    expect_pt(as<Arc>(left.adds[0]).center, {-x, 9});
    expect_pt(as<Line>(left.changes[0].second).p1, {-30, 11});
}

// Both arcs stop at the top, at 90°, short of the tangent points. The first one's start goes back
// and the second one's end goes forward until they meet the fillet; their other ends stay.
TEST(Fillet, TwoArcsGrowTowardsTheFillet) {
    Drawing d;
    const int a1 = d.add(make<Arc>(Pt{0, 0}, 10.0, 90.0, 180.0));
    const int a2 = d.add(make<Arc>(Pt{30, 0}, 10.0, 0.0, 90.0));
    const Pt p1{-10 * std::sqrt(0.5), 10 * std::sqrt(0.5)}, p2{30 + 10 * std::sqrt(0.5), 10 * std::sqrt(0.5)};
    const Edit ed = corner(d.doc, a1, p1, a2, p2, CornerMode::Fillet, 10);
    // The centres are 30 apart and the fillet centre is 10 + 10 = 20 from each, so it lies above
    // the middle at a height of √(20² - 15²), about 13.2.
    const double h = std::sqrt(400.0 - 225.0);
    // The tangent point on the first arc is halfway to the fillet centre, at (7.5, h / 2), which
    // is about 41.4°. By symmetry the one on the second arc is at 180° - 41.4° = 138.6°.
    const double ang = std::atan2(h / 2, 7.5) * 180 / PI;
    ASSERT_EQ(ed.changes.size(), 2u);
    expect_angle(as<Arc>(ed.changes[0].second).start, ang);
    expect_angle(as<Arc>(ed.changes[0].second).end, 180);
    expect_angle(as<Arc>(ed.changes[1].second).start, 0);
    expect_angle(as<Arc>(ed.changes[1].second).end, 180 - ang);
    const auto& f = as<Arc>(ed.adds[0]);
    expect_pt(f.center, {15, h});
    // The fillet passes below its centre, from the direction of the first arc's centre, about
    // 221.4°, to that of the second, about 318.6°.
    expect_angle(f.start, 180 + ang);
    expect_angle(f.end, 360 - ang);

    // An arc whose tangent point lies on it keeps the pick's side.
    const int a3 = d.add(make<Arc>(Pt{30, 0}, 10.0, 0.0, 180.0));
    const Edit on = corner(d.doc, a1, p1, a3, {30 + 10 * std::sqrt(0.5), 10 * std::sqrt(0.5)}, CornerMode::Fillet, 10);
    expect_angle(as<Arc>(on.changes[1].second).start, 0);
    expect_angle(as<Arc>(on.changes[1].second).end, 180 - ang);
    // This pick is at about 162°, past the tangent point at 138.6°, so the part from there to 180°
    // is kept. The pick before it, at 45°, kept the part from 0°.
    const Edit keep_end = corner(d.doc, a1, p1, a3, {20.5, 3}, CornerMode::Fillet, 10);
    expect_angle(as<Arc>(keep_end.changes[1].second).start, 180 - ang);
    expect_angle(as<Arc>(keep_end.changes[1].second).end, 180);
}

TEST(Fillet, RefusalsOfCurves) {
    Drawing d;
    const int l = d.line({-30, 11}, {30, 11});
    const int c = d.add(make<Circle>(Pt{0, 0}, 10.0));
    const int c2 = d.add(make<Circle>(Pt{0, 0}, 20.0));
    const int arc = d.add(make<Arc>(Pt{0, 0}, 30.0, 0.0, 90.0));
    const int pl = d.poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
    const int pl2 = d.poly({{0, 20, 0}, {10, 20, 0}}, false);
    const int ell = d.add(make<Ellipse>(Pt{50, 50}, Pt{10, 0}, 0.5));
    const int zero = d.line({5, 5}, {5, 5});
    const std::string kind = "Zaokrąglać można linie, łuki i okręgi (albo krawędzie jednej polilinii).";
    // The picks are the same for every pair, so the refusals differ only by the kinds of object,
    // the mode and the radius.
    const auto err = [&](int e1, int e2, CornerMode m, double a) {
        return error_of([&] { corner(d.doc, e1, {0, 11}, e2, {0, 10}, m, a); });
    };
    EXPECT_EQ(err(l, c, CornerMode::Chamfer, 2), "Fazować można dwie linie (albo krawędzie polilinii).");
    EXPECT_EQ(err(pl, l, CornerMode::Chamfer, 2), "Fazować można dwie linie (albo krawędzie polilinii).");
    // Edges of a polyline can be rounded only with each other: one with a separate line, or with
    // another polyline, is refused like an ellipse.
    EXPECT_EQ(err(l, pl, CornerMode::Fillet, 2), kind);
    EXPECT_EQ(err(pl, pl2, CornerMode::Fillet, 2), kind);
    EXPECT_EQ(err(ell, c, CornerMode::Fillet, 2), kind);
    // Both objects are tested before the radius.
    EXPECT_EQ(err(c, pl, CornerMode::Fillet, 0), kind);
    EXPECT_EQ(err(zero, c, CornerMode::Fillet, 2), kind);
    EXPECT_EQ(err(c, zero, CornerMode::Fillet, 0), kind);
    EXPECT_EQ(err(l, c, CornerMode::Fillet, 0), "Promień 0 działa tylko dla dwóch linii.");
    // A negative radius gets the same refusal as zero.
    EXPECT_EQ(err(arc, c, CornerMode::Fillet, -1), "Promień 0 działa tylko dla dwóch linii.");
    // The circles share a centre. A fillet of radius 2 would need its centre 8 or 12 from there
    // for the first and 18 or 22 for the second, and no point satisfies both.
    EXPECT_EQ(err(c, c2, CornerMode::Fillet, 2), "Nie da się wpisać łuku o tym promieniu między te obiekty.");
    // One arc picked twice is concentric with itself, so no fillet position comes out of it
    // either.
    EXPECT_EQ(err(arc, arc, CornerMode::Fillet, 2), "Nie da się wpisać łuku o tym promieniu między te obiekty.");
}

TEST(FilletSegs, SolvesTheTangentArcForAnyPairing) {
    // The result gives the centre, the tangent point on each segment in the order of the
    // arguments, and the bulge from the first to the second.
    FilletArc f = fillet_segs(Seg::line({0, 0}, {20, 0}), {10, 0}, Seg::line({0, 0}, {0, 20}), {0, 10}, 5);
    expect_pt(f.c, {5, 5});
    expect_pt(f.t1, {5, 0});
    expect_pt(f.t2, {0, 5});
    // From (5, 0) to (0, 5) around (5, 5) the arc runs clockwise, from 270° to 180°, hence the
    // minus sign. Swapping the segments would reverse it.
    EXPECT_NEAR(f.bulge, -B45, 1e-12);
    // Lines are taken whole: picks beyond the ends choose the other quadrant.
    f = fillet_segs(Seg::line({0, 0}, {20, 0}), {-10, 0}, Seg::line({0, 0}, {0, 20}), {0, -10}, 5);
    expect_pt(f.c, {-5, -5});
    // Inside a circle: the centre on r - R.
    f = fillet_segs(Seg::arc({0, 0}, 10, 0, 2 * PI), {0, -10}, Seg::line({-20, -5}, {20, -5}), {3, -5}, 2);
    EXPECT_NEAR(std::hypot(f.c.x, f.c.y), 8, 1e-9);
    // The centre lies 2 below the line y = -5 and 10 - 2 = 8 from the circle's centre, so x is
    // ±√(64 - 49), about ±3.87. The pick at x = 3 selects the positive one.
    EXPECT_NEAR(f.c.y, -7, 1e-9);
    EXPECT_GT(f.c.x, 0);
    // The arc is never more than half a circle.
    EXPECT_LE(std::fabs(f.bulge), 1.0 + 1e-12);
    // A foot on a whole circle at its centre: the arc's start.
    expect_pt(foot(Seg::arc({1, 1}, 2, PI / 2, PI), {1, 1}), {1, 3});

    const auto err = [](const Seg& a, const Seg& b, double R) {
        return error_of([&] { fillet_segs(a, {}, b, {}, R); });
    };
    const Seg l = Seg::line({0, 0}, {10, 0}), c = Seg::arc({0, 0}, 10, 0, 2 * PI);
    // Here a radius of 0 is refused for every pair. The sharp corner of two lines is handled by
    // corner, not by this solver.
    EXPECT_EQ(err(l, c, 0), "Promień musi być dodatni.");
    EXPECT_EQ(err(l, c, -1), "Promień musi być dodatni.");
    EXPECT_EQ(err(Seg::line({3, 3}, {3, 3}), c, 1),
              "Zaokrąglać można linie, łuki i okręgi (albo krawędzie jednej polilinii).");
    EXPECT_EQ(err(c, Seg::arc({0, 0}, 20, 0, 1), 2), "Nie da się wpisać łuku o tym promieniu między te obiekty.");
    EXPECT_EQ(err(l, Seg::line({0, 5}, {10, 5}), 3), "Nie da się wpisać łuku o tym promieniu między te obiekty.");
}

// Each corner vertex is replaced by two: the tangent point on the incoming edge, which carries the
// bulge of the arc, and the one on the outgoing edge. The corner (0, 0) thus becomes (0, 5) and
// (5, 0), and 4 vertices become 8.
TEST(FilletPolyline, WholeRectangleGetsFourArcs) {
    Drawing d;
    const int r = d.poly(RECT, true);
    const auto before = test::doc_dump(d.doc);
    const Edit ed = corner_whole(d.doc, r, CornerMode::Fillet, 5);
    EXPECT_EQ(test::doc_dump(d.doc), before);
    EXPECT_EQ(ed.msg, "Zaokrąglono narożników: 4");
    ASSERT_EQ(ed.changes.size(), 1u);
    const auto& pl = as<Polyline>(ed.changes[0].second);
    EXPECT_TRUE(pl.closed);
    expect_vertices(
        pl.vertices,
        {{0, 5, B45}, {5, 0, 0}, {95, 0, B45}, {100, 5, 0}, {100, 45, B45}, {95, 50, 0}, {5, 50, B45}, {0, 45, 0}});
    // Again: every vertex is a smooth transition now.
    Drawing again;
    const int r2 = again.poly(pl.vertices, true);
    for (CornerMode m : {CornerMode::Fillet, CornerMode::Chamfer})
        EXPECT_EQ(error_of([&] { corner_whole(again.doc, r2, m, 5); }),
                  "Żaden narożnik się nie zmieścił (za duży promień/faza?).");
    // Radius 60 needs 60 along each edge, and every corner has a side of only 50. When no corner
    // at all can be done, the call refuses instead of returning an unchanged shape.
    EXPECT_EQ(error_of([&] { corner_whole(d.doc, r, CornerMode::Fillet, 60); }),
              "Żaden narożnik się nie zmieścił (za duży promień/faza?).");
    const int l = d.line({0, 0}, {1, 1});
    EXPECT_EQ(error_of([&] { corner_whole(d.doc, l, CornerMode::Fillet, 5); }),
              "Opcja P działa na polilinii (np. prostokąt).");
    EXPECT_EQ(error_of([&] { corner_whole(d.doc, 99, CornerMode::Fillet, 5); }),
              "Opcja P działa na polilinii (np. prostokąt).");
}

TEST(FilletPolyline, WholeModeCountsWhatItSkipped) {
    Drawing d;
    // A triangle with one straight-through vertex on its base.
    const int t = d.poly({{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {0, 50, 0}}, true);
    Edit ed = corner_whole(d.doc, t, CornerMode::Chamfer, 5);
    // A corner that cannot be cut is skipped and counted, and the others still go ahead. The three
    // real corners give two vertices each and the straight-through one stays, 7 in all.
    EXPECT_EQ(ed.msg, "Sfazowano narożników: 3 (pominięto 1)");
    EXPECT_EQ(as<Polyline>(ed.changes[0].second).vertices.size(), 7u);
    // An open polyline: its ends are no corners. Radius 0 counts as done.
    const int open = d.poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}}, false);
    ed = corner_whole(d.doc, open, CornerMode::Fillet, 0);
    // With radius 0 the vertices stay as they are, but the two inner corners are still reported as
    // done.
    EXPECT_EQ(ed.msg, "Zaokrąglono narożników: 2");
    expect_vertices(as<Polyline>(ed.changes[0].second).vertices, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}});
    // The path turns left at (10, 0) and right at (10, 10), so the two arcs have opposite signs of
    // bulge.
    ed = corner_whole(d.doc, open, CornerMode::Fillet, 2);
    expect_vertices(as<Polyline>(ed.changes[0].second).vertices,
                    {{0, 0, 0}, {8, 0, B45}, {10, 2, 0}, {10, 8, -B45}, {12, 10, 0}, {20, 10, 0}});
    // The second corner is tested against what the first left of the edge.
    ed = corner_whole(d.doc, open, CornerMode::Chamfer, 6);
    // The middle edge is 10 long; the first cut takes 6 and leaves 4, which is too short for the
    // second.
    EXPECT_EQ(ed.msg, "Sfazowano narożników: 1 (pominięto 1)");
    // Two vertices of an open polyline are both ends, so there is no corner to try and the refusal
    // is the same as when none fits.
    const int two = d.poly({{0, 0, 0}, {10, 0, 0}}, false);
    EXPECT_EQ(error_of([&] { corner_whole(d.doc, two, CornerMode::Fillet, 1); }),
              "Żaden narożnik się nie zmieścił (za duży promień/faza?).");
}

// The same id given twice selects the polyline mode: each pick chooses an edge, and the two edges
// must share a vertex. On a closed polyline the closing edge and the first one are neighbours as
// well.
TEST(FilletPolyline, TwoPickedEdges) {
    Drawing d;
    const int r = d.poly(RECT, true);
    // The edges meeting at vertex 0, picked either way round.
    for (auto [p1, p2] : {std::pair{Pt{0, 25}, Pt{50, 0}}, std::pair{Pt{50, 0}, Pt{0, 25}}}) {
        const Edit ed = corner(d.doc, r, p1, r, p2, CornerMode::Fillet, 5);
        EXPECT_EQ(ed.msg, "Zaokrąglono narożnik.");
        expect_vertices(as<Polyline>(ed.changes[0].second).vertices,
                        {{0, 5, B45}, {5, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}});
    }
    // Radius 0 leaves the vertices as they were, still with the message.
    Edit ed = corner(d.doc, r, {50, 0}, r, {100, 25}, CornerMode::Fillet, 0);
    EXPECT_EQ(ed.msg, "Zaokrąglono narożnik.");
    expect_vertices(as<Polyline>(ed.changes[0].second).vertices, RECT);
    // Chamfer: the first distance towards the previous vertex, whichever
    // edge was picked first.
    const int open = d.poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
    for (auto [p1, p2] : {std::pair{Pt{5, 0}, Pt{10, 5}}, std::pair{Pt{10, 5}, Pt{5, 0}}}) {
        ed = corner(d.doc, open, p1, open, p2, CornerMode::Chamfer, 2, 3);
        EXPECT_EQ(ed.msg, "Sfazowano narożnik.");
        // The 2 goes back from (10, 0) to (8, 0) and the 3 goes on to (10, 3), in either order of
        // picking. Two separate lines differ: there the first distance follows the first pick.
        expect_vertices(as<Polyline>(ed.changes[0].second).vertices, {{0, 0, 0}, {8, 0, 0}, {10, 3, 0}, {10, 10, 0}});
    }
    // A cut reaching the far vertex does not repeat it.
    ed = corner(d.doc, open, {5, 0}, open, {10, 5}, CornerMode::Chamfer, 10, 10);
    // Both edges are 10 long, so the cut ends exactly on the neighbouring vertices. Keeping the
    // new points as well would leave edges of zero length.
    expect_vertices(as<Polyline>(ed.changes[0].second).vertices, {{0, 0, 0}, {10, 10, 0}});

    const std::string adjacent = "Wskaż dwie SĄSIEDNIE krawędzie polilinii.";
    EXPECT_EQ(error_of([&] { corner(d.doc, r, {50, 0}, r, {50, 50}, CornerMode::Fillet, 5); }), adjacent);
    // Two picks on the same edge name no corner and are refused like two opposite edges.
    EXPECT_EQ(error_of([&] { corner(d.doc, r, {50, 0}, r, {40, 0}, CornerMode::Fillet, 5); }), adjacent);
    EXPECT_EQ(error_of([&] {
                  corner(d.doc, r, {50, 0}, r, {100, 25}, CornerMode::Fillet, 60);
              }),
              "Promień / faza za duża dla tych krawędzi.");
    // Each distance is tested against its own edge: 5 fits on the bottom one, but 51 is more than
    // the 50 of the right one.
    EXPECT_EQ(error_of([&] {
                  corner(d.doc, r, {50, 0}, r, {100, 25}, CornerMode::Chamfer, 5, 51);
              }),
              "Promień / faza za duża dla tych krawędzi.");
}

TEST(FilletPolyline, ArcEdges) {
    // A straight edge into a half circle around (15, 0) that starts downwards.
    Drawing d;
    // A bulge of 1 is tan(180° / 4), a half circle. It belongs to the vertex where the arc starts,
    // so it describes the edge from (10, 0) to (20, 0).
    const int p = d.poly({{0, 0, 0}, {10, 0, 1}, {20, 0, 0}}, false);
    const auto& pl = static_cast<const Polyline&>(*d.doc.entities.get(p));
    const std::vector<Vertex> v = corner_polyline(pl, 1, CornerMode::Fillet, 1, 1);
    ASSERT_EQ(v.size(), 4u);
    // The fillet centre is 1 below the straight edge and 5 + 1 = 6 from the arc's centre (15, 0),
    // so it lies √(36 - 1) to the left of 15, at about 9.08.
    const double x = 15 - std::sqrt(35.0);
    EXPECT_NEAR(v[1].x, x, 1e-9);
    EXPECT_NEAR(v[1].y, 0, 1e-9);
    // Going from the arc's centre towards the fillet centre, the tangent point comes after 5 of
    // the 6 units.
    const Pt t2 = Pt{15, 0} + (Pt{x, -1} - Pt{15, 0}) * (5.0 / 6.0);
    EXPECT_NEAR(v[2].x, t2.x, 1e-9);
    EXPECT_NEAR(v[2].y, t2.y, 1e-9);
    // Rebuilding the arc from the stored points and bulge checks all three together: a wrong sign
    // or size would give another centre or radius.
    const Seg fillet = seg_from_bulge({v[1].x, v[1].y}, {v[2].x, v[2].y}, v[1].bulge);
    EXPECT_NEAR(fillet.r, 1, 1e-9);
    expect_pt(fillet.c, {x, -1});
    // The arc edge keeps its circle with a new bulge.
    const Seg rest = seg_from_bulge({v[2].x, v[2].y}, {20, 0}, v[2].bulge);
    expect_pt(rest.c, {15, 0});
    EXPECT_NEAR(rest.r, 5, 1e-9);
    EXPECT_EQ(v[3].bulge, 0);

    const auto err = [&](const Polyline& e, std::size_t k, CornerMode m, double a) {
        return error_of([&] { corner_polyline(e, k, m, a, a); });
    };
    EXPECT_EQ(err(pl, 1, CornerMode::Chamfer, 1), "Narożnik z łukiem — fazować można narożniki dwóch prostych.");
    EXPECT_EQ(corner_polyline(pl, 1, CornerMode::Fillet, 0, 0), pl.vertices);
    const Polyline short_edge({{9.5, 0, 0}, {10, 0, 1}, {20, 0, 0}}, false);
    // The tangent point needs 10 - 9.08 = 0.92 of the straight edge, which is only 0.5 long.
    EXPECT_EQ(err(short_edge, 1, CornerMode::Fillet, 1), "Promień za duży dla tych krawędzi.");
    // The half circle around (10, 5) leaves (10, 0) in the direction of the straight edge, so
    // there is no angle to round.
    const Polyline smooth({{0, 0, 0}, {10, 0, 1}, {10, 10, 0}}, false);
    EXPECT_EQ(err(smooth, 1, CornerMode::Fillet, 1), "Gładkie przejście — tu nie ma narożnika.");
    const Polyline repeated({{0, 0, 0}, {10, 0, 0}, {10, 0, 1}, {20, 0, 0}}, false);
    // Vertices 1 and 2 coincide, so the edge between them has no direction. It comes in at vertex
    // 2 and goes out at vertex 1, and both sides have to be tested.
    EXPECT_EQ(err(repeated, 2, CornerMode::Fillet, 1), "Zerowy segment.");
    EXPECT_EQ(err(repeated, 1, CornerMode::Fillet, 1), "Zerowy segment.");
    EXPECT_EQ(err(repeated, 1, CornerMode::Chamfer, 1), "Zerowy segment.");
    const Polyline collinear({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, false);
    EXPECT_EQ(err(collinear, 1, CornerMode::Fillet, 1), "Linie są równoległe/współliniowe — brak narożnika.");
    // The first vertex of an open polyline has no incoming edge. Asking for it is a wrong index,
    // reported as std::out_of_range and not as a message for the user.
    EXPECT_THROW(corner_polyline(collinear, 0, CornerMode::Fillet, 1, 1), std::out_of_range);
}
