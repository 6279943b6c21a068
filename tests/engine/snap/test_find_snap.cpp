/*
 * Checks which point find_snap picks for a cursor, and the helpers that supply and rank the
 * candidates. Most tests build a small Document, query it through snap_at and look at the kind,
 * point, id or ref of the hit. The ranking they pin down compares the class first (the distance in
 * quarter tolerances, rounded, plus any penalty), then the priority of the kind, then the
 * distance; an exact tie keeps the earlier candidate. A stray end, midpoint or crossing could win
 * instead, so the coordinates matter as much as the expectations. The last tests call
 * per_tan_points, on_arc and curves directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/model/spatial_index.h"
#include "engine/snap/curves.h"
#include "engine/snap/find_snap.h"
#include "engine/snap/hit.h"
#include "engine/snap/intersections.h"
#include "engine/snap/score.h"

using namespace vm;
using namespace vm::snap;

namespace {

// One drawing unit, so offsets from the cursor read directly as fractions of the tolerance. Tests
// that spell out coordinates without TOL rely on this value.
constexpr double TOL = 1.0;

int add(Document& doc, EntityPtr e) { return doc.add(e); }

// Leaves the kinds of the query at their default and passes no spatial index. Without a base, no
// perpendicular foot or tangent can be found.
std::optional<SnapHit> snap_at(const Document& doc, Pt cur, std::optional<Pt> base = {},
                               const std::set<int>* exclude = nullptr) {
    SnapQuery q;
    q.cursor = cur;
    q.tol = TOL;
    q.base = base;
    q.exclude = exclude;
    return find_snap(doc, q);
}

// A short line whose end p1 sits at `at`, running away to the left and down
// so that its other points lie outside the tolerance.
EntityPtr end_at(Pt at) { return make<Line>(at, Pt{at.x - 50, at.y - 50}); }

}  // namespace

// Ties at .5 go to the even class, so 1.5 and 2.5 both give 2, while 0.5 gives 0 and 3.5 gives 4.
// The second check scales distance and tolerance by 3: only their ratio may count.
TEST(SnapClass, RoundsHalfToEven) {
    struct Row {
        double four_d;
        double cls;
    };
    for (const Row r : {Row{0.5, 0}, Row{1.5, 2}, Row{2.5, 2}, Row{3.5, 4}, Row{0.49, 0}, Row{1.2, 1}, Row{4.0, 4}}) {
        EXPECT_EQ(snap_class(r.four_d / 4.0, 1.0), r.cls) << r.four_d;
        EXPECT_EQ(snap_class(r.four_d / 4.0 * 3.0, 3.0), r.cls) << r.four_d << " scaled";
    }
    EXPECT_EQ(snap_class(0.1, 1.0, 1), 1);  // the penalty adds a class
    EXPECT_EQ(snap_class(0.0, 0.0), 0);     // a zero tolerance is taken as 1e-9
}

// The smaller number wins among candidates of one class, so changing a priority here changes which
// point the user gets. The three tracking kinds share 9 and come after the rest.
TEST(SnapNames, TableOfKinds) {
    struct Row {
        std::string_view kind, name;
        int prio;
    };
    for (const Row r : {Row{"end", "Koniec", 0}, Row{"node", "Punkt", 0}, Row{"int", "Przecięcie", 1},
                        Row{"cen", "Centrum", 2}, Row{"mid", "Środek", 3}, Row{"qua", "Kwadrant", 4},
                        Row{"ins", "Wstawienie", 5}, Row{"tan", "Styczny", 6}, Row{"per", "Prostopadły", 7},
                        Row{"polar", "Biegun", 9}, Row{"polint", "Biegun ∩ krawędź", 9},
                        Row{"track", "Śledzenie", 9}}) {
        EXPECT_EQ(snap_name(r.kind), r.name);
        EXPECT_EQ(snap_priority(r.kind), r.prio) << r.kind;
    }
    // A foot or a tangent depends on the base of the query, while a node stands on its own.
    EXPECT_TRUE(is_track_kind("node"));
    EXPECT_FALSE(is_track_kind("per"));
    EXPECT_FALSE(is_track_kind("tan"));
}

// The scoring edge cases: two characteristic points at given distances
// (in tol) along directions that keep them apart; which one wins.
TEST(FindSnap, ScoringTable) {
    struct Cand {
        std::string_view kind;  // end, cen or mid
        double d;
        double dir_deg;
    };
    struct Row {
        const char* what;
        Cand first, second;
        std::string_view winner_kind;
        double winner_d;
    };
    // The distances 0.125, 0.375, 0.625 and 0.875 are exact in binary and stay exact when added to
    // 100, so four times each lands precisely on a .5 tie. A decimal such as 0.1 could not test
    // the rounding.
    const Row rows[] = {
        {"same class, nearer wins", {"end", 0.30, 90}, {"end", 0.35, 0}, "end", 0.30},
        {"same class, nearer wins, reversed order", {"end", 0.35, 90}, {"end", 0.30, 0}, "end", 0.30},
        {"end at 0.6 beats centre at 0.4 by priority", {"cen", 0.4, 90}, {"end", 0.6, 0}, "end", 0.6},
        {"mid at 0.1 (class 0) beats end at 0.2 (class 1)", {"end", 0.2, 90}, {"mid", 0.1, 0}, "mid", 0.1},
        {"class boundary 0.5 -> 0: mid beats end at 1.0 (class 1)", {"end", 0.25 + 1e-3, 90}, {"mid", 0.125, 0}, "mid", 0.125},
        {"1.5 and 2.5 share class 2: end at 2.5 beats mid at 1.5", {"mid", 0.375, 90}, {"end", 0.625, 0}, "end", 0.625},
        {"3.5 gives class 4: end at 3.5 loses to centre at 3.0 (class 3)", {"end", 0.875, 90}, {"cen", 0.75, 0}, "cen", 0.75},
    };
    for (const Row& r : rows) {
        Document doc;
        const Pt cur{100, 100};
        // Added in the order of the row, so the reversed row shows that distance decides and not
        // the order of insertion.
        for (const Cand& c : {r.first, r.second}) {
            const double a = c.dir_deg * std::numbers::pi / 180.0;
            const Pt at{cur.x + c.d * TOL * std::cos(a), cur.y + c.d * TOL * std::sin(a)};
            // Whatever the kind, the entity is large enough that its other named points lie tens
            // of units from the cursor and only the intended one competes.
            if (c.kind == "end") add(doc, end_at(at));
            else if (c.kind == "cen") add(doc, make<Circle>(at, 40.0));
            else add(doc, make<Line>(Pt{at.x - 40, at.y + 40}, Pt{at.x + 40, at.y - 40}));  // mid at `at`
        }
        const auto hit = snap_at(doc, cur);
        ASSERT_TRUE(hit) << r.what;
        EXPECT_EQ(hit->kind, r.winner_kind) << r.what;
        EXPECT_NEAR(std::hypot(hit->p.x - cur.x, hit->p.y - cur.y), r.winner_d * TOL, 1e-9) << r.what;
    }
}

// Two identical lines offer the same end at 0.5, equal in class, priority and distance. A later
// candidate must therefore be strictly better to replace the one already held.
TEST(FindSnap, ExactTieKeepsTheEarlierCandidate) {
    Document doc;
    const int a = add(doc, end_at({1, 0}));
    add(doc, end_at({1, 0}));
    const auto hit = snap_at(doc, {0.5, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id, a);
    EXPECT_EQ(hit->ref, "p1");
}

TEST(FindSnap, NothingWithinTolerance) {
    Document doc;
    add(doc, make<Line>(Pt{0, 0}, Pt{100, 0}));
    EXPECT_FALSE(snap_at(doc, {30, 0.5}));  // on the line but far from its points, no base
    EXPECT_FALSE(snap_at(doc, {0, 1.0001}));
    EXPECT_TRUE(snap_at(doc, {0, 1.0}));  // exactly tol still counts
}

// The foot of (0, 30) on the line is (0, 0), several tolerances from the cursor, and is still
// accepted. Its reach ends somewhere between 5.9 and 7 tolerances.
TEST(FindSnap, PerpendicularFootWithPenalty) {
    struct Row {
        double foot_off;  // foot's distance from the cursor along the line, in tol
        bool per;
    };
    for (const Row r : {Row{5, true}, Row{5.9, true}, Row{7, false}}) {
        Document doc;
        // The midpoint is also (0, 0), but it must lie within one tolerance to count, so it cannot
        // answer in place of the foot.
        const int id = add(doc, make<Line>(Pt{-100, 0}, Pt{100, 0}));
        const Pt base{0, 30};
        const auto hit = snap_at(doc, {r.foot_off * TOL, 0.1 * TOL}, base);
        if (!r.per) {
            EXPECT_FALSE(hit) << r.foot_off;
            continue;
        }
        ASSERT_TRUE(hit) << r.foot_off;
        EXPECT_EQ(hit->kind, "per");
        EXPECT_EQ(hit->p, (Pt{0, 0}));
        EXPECT_EQ(hit->id, id);
        // A foot is no named point of the line: the hit carries the line's id but no ref.
        EXPECT_FALSE(hit->ref);
    }
    // Class 1 after the penalty: an end or a midpoint at 0.3 tol (class 1,
    // smaller priority) beats it; an end at 0.5 tol (class 2) does not.
    struct Other {
        std::string_view kind;
        double d;
        bool wins;
    };
    // The foot is scored by the cursor's 0.1 from the line, not by the 5 to the foot itself: 0.4
    // rounds to 0, and the penalty makes 1. The added line also crosses the long one, but over 0.4
    // from the cursor, class 2, so that crossing does not win.
    for (const Other o : {Other{"end", 0.3, true}, Other{"mid", 0.3, true}, Other{"end", 0.5, false}}) {
        Document doc;
        add(doc, make<Line>(Pt{-100, 0}, Pt{100, 0}));
        const Pt at{5, 0.1 + o.d};
        if (o.kind == "end") add(doc, end_at(at));
        else add(doc, make<Line>(Pt{at.x - 40, at.y + 40}, Pt{at.x + 40, at.y - 40}));
        const auto hit = snap_at(doc, {5, 0.1}, Pt{0, 30});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->kind, o.wins ? o.kind : "per") << o.kind << o.d;
    }
}

// Each cursor lies 0.1 from a curve but more than a tolerance from its named points, so only a
// foot or a tangent could answer.
TEST(FindSnap, NoPerOrTanWithoutBase) {
    Document doc;
    add(doc, make<Line>(Pt{-100, 0}, Pt{60, 0}));  // midpoint far away at (-20, 0)
    add(doc, make<Circle>(Pt{0, 20}, 5.0));
    EXPECT_FALSE(snap_at(doc, {0, 0.1}));
    EXPECT_FALSE(snap_at(doc, {5 * std::sqrt(0.5), 20 + 5 * std::sqrt(0.5) + 0.1}));  // on the circle between quadrants
}

TEST(FindSnap, TangentToCircle) {
    Document doc;
    const int id = add(doc, make<Circle>(Pt{0, 0}, 5.0));
    const Pt base{10, 0};
    // The base lies on the x axis, so this is directly the polar angle of the upper tangent point:
    // acos(5 / 10) is 60 degrees, giving about (2.5, 4.33). The lower one mirrors it, far from the
    // cursor.
    const double a = std::acos(0.5);  // r / d
    const Pt t{5 * std::cos(a), 5 * std::sin(a)};
    const auto hit = snap_at(doc, {t.x + 0.05, t.y + 0.05}, base);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->kind, "tan");
    EXPECT_NEAR(hit->p.x, t.x, 1e-12);
    EXPECT_NEAR(hit->p.y, t.y, 1e-12);
    EXPECT_EQ(hit->id, id);
}

// A line whose ends coincide has no direction to drop a foot on, and a projection would divide by
// its squared length, zero. The far line offers a rival foot at (0, 0.5).
TEST(FindSnap, ZeroLengthLineGivesItsEndButNoFoot) {
    Document doc;
    add(doc, make<Line>(Pt{0, 0}, Pt{0, 0}));
    const int far = add(doc, make<Line>(Pt{-100, 0.5}, Pt{100, 0.5}));
    const auto hit = snap_at(doc, {0.2, 0}, Pt{0, 30});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->kind, "end");  // end at 0.2 (class 1, prio 0) vs foot of the far line (class 1+1)
    EXPECT_NE(hit->id, far);
    // Without the other line the search still finishes with the end point.
    Document alone;
    add(alone, make<Line>(Pt{0, 0}, Pt{0, 0}));
    const auto h2 = snap_at(alone, {0.2, 0}, Pt{0, 30});
    ASSERT_TRUE(h2);
    EXPECT_EQ(h2->kind, "end");
}

// Both midpoints lie on the crossing too, at the same distance, so the intersection wins by
// priority, 1 against 3. It belongs to two lines, hence no id and no ref.
TEST(FindSnap, CrossingLinesGiveIntersectionWithoutEntity) {
    Document doc;
    add(doc, make<Line>(Pt{-50, -50}, Pt{50, 50}));
    add(doc, make<Line>(Pt{-50, 50}, Pt{50, -50}));
    const auto hit = snap_at(doc, {0.1, 0.2});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->kind, "int");
    EXPECT_NEAR(hit->p.x, 0.0, 1e-12);
    EXPECT_NEAR(hit->p.y, 0.0, 1e-12);
    EXPECT_FALSE(hit->id);
    EXPECT_FALSE(hit->ref);
}

TEST(FindSnap, CollinearOverlapGivesNoIntersection) {
    Document doc;
    add(doc, make<Line>(Pt{-50, 0}, Pt{70, 0}));
    add(doc, make<Line>(Pt{-30, 0}, Pt{90, 0}));
    EXPECT_FALSE(snap_at(doc, {0, 0.1}));
    // An overlapping polyline that turns away on the overlap gives no point there either.
    Document doc2;
    add(doc2, make<Line>(Pt{-50, 0}, Pt{50, 0}));
    add(doc2, make<Polyline>(std::vector<Vertex>{{-30, 0}, {0.5, 0}, {0.5, 40}}, false));
    // The ids 1 and 2 rely on a fresh document numbering its entities from 1. The function is
    // called directly because the polyline's own corner at (0.5, 0) would otherwise be snapped to.
    const std::vector<const Entity*> near{doc2.entities.get(1), doc2.entities.get(2)};
    EXPECT_TRUE(intersection_points(near, {0.4, 0.1}, TOL).empty());
    // A line crossing both does give its crossings.
    add(doc2, make<Line>(Pt{0.2, -5}, Pt{0.2, 5}));
    const std::vector<const Entity*> three{doc2.entities.get(1), doc2.entities.get(2), doc2.entities.get(3)};
    // The vertical line meets the line and the polyline at the same point, (0.2, 0). Each pair
    // gives its own result; equal points are not merged.
    EXPECT_EQ(intersection_points(three, {0.4, 0.1}, TOL).size(), 2u);
}

TEST(FindSnap, CirclesMeetOnTheirDrawnPolygons) {
    Document doc;
    add(doc, make<Circle>(Pt{0, 0}, 50.0));
    add(doc, make<Circle>(Pt{60, 0}, 50.0));
    // Half the distance between the centres is 30 and the radius is 50, so the true circles meet
    // at height 40.
    const Pt exact{30, 40};
    const auto hit = snap_at(doc, {30.3, 39.8});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->kind, "int");
    const double off = std::hypot(hit->p.x - exact.x, hit->p.y - exact.y);
    EXPECT_GT(off, 1e-6);  // on the chords, not the true circles
    EXPECT_LT(off, 0.05);
}

// With 38 lines ahead, the crossing pair are numbers 39 and 40. With 39 ahead, the second is
// number 41 and drops out; with 45, both do.
TEST(FindSnap, OnlyTheFirstFortyNearEntitiesIntersect) {
    for (const int crowd : {38, 39, 45}) {
        // `crowd` short lines that all contain the cursor's box but cross nothing
        // near the cursor, then two lines crossing at the cursor.
        Document doc;
        for (int i = 0; i < crowd; ++i) add(doc, make<Line>(Pt{-0.6, 0.5 + i * 0.01}, Pt{-0.5, 0.5 + i * 0.01}));
        add(doc, make<Line>(Pt{-50, -50}, Pt{50, 50}));
        add(doc, make<Line>(Pt{-50, 50}, Pt{50, -50}));
        const auto hit = snap_at(doc, {0.3, 0.0});
        // With 38 before them, both crossing lines are among the first 40.
        if (crowd == 38) {
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->kind, "int");
        } else {
            // Both lines have their midpoint at (0, 0), within tolerance, so a hit of another kind
            // is allowed here.
            EXPECT_TRUE(!hit || hit->kind != "int") << crowd;
        }
    }
}

TEST(FindSnap, ExcludedEntityGivesNeitherPointsNorIntersections) {
    Document doc;
    const int a = add(doc, make<Line>(Pt{-50, -50}, Pt{50, 50}));
    add(doc, make<Line>(Pt{-50, 50}, Pt{70, -70}));  // midpoint away from the crossing
    const std::set<int> ex{a};
    EXPECT_FALSE(snap_at(doc, {0.1, 0.2}, {}, &ex));
    add(doc, make<PointEnt>(Pt{0.3, 0.3}));
    // The point entity shows that the search still runs with an exclusion set and only the listed
    // id is left out.
    EXPECT_EQ(snap_at(doc, {0.1, 0.2}, {}, &ex)->kind, "node");
}

TEST(FindSnap, HiddenLayerIsNotSnapped) {
    Document doc;
    doc.ensure_layer("X").visible = false;
    auto l = make<Line>(Pt{0, 0}, Pt{10, 0});
    l->layer = "X";
    add(doc, l);
    // The cursor sits exactly on the line's end, so nothing but the hidden layer can prevent a
    // hit.
    EXPECT_FALSE(snap_at(doc, {0, 0}));
}

TEST(FindSnap, KindsLimitTheSearch) {
    Document doc;
    add(doc, make<Line>(Pt{0, 0}, Pt{10, 0}));
    SnapQuery q;
    q.cursor = {0.1, 0};
    // Near the end, 0.1 away, nothing is found although an end is there; the midpoint (5, 0) is
    // found from the same distance.
    q.kinds = KindSet::none().with("mid");
    EXPECT_FALSE(find_snap(doc, q));
    q.cursor = {5.1, 0};
    ASSERT_TRUE(find_snap(doc, q));
    EXPECT_EQ(find_snap(doc, q)->ref, "mid");
}

// The index may only speed up the search. It must also hand over entities in an order that settles
// ties as the plain walk does, since the earlier candidate is kept. The base brings feet and
// tangents into the comparison.
TEST(FindSnap, IndexAndWalkAgree) {
    Document doc;
    for (int i = 0; i < 30; ++i) add(doc, make<Line>(Pt{i * 0.3, -20}, Pt{20 - i * 0.2, 20}));
    add(doc, make<Circle>(Pt{5, 5}, 3.0));
    // Built after the last addition, so it covers the whole drawing.
    SpatialIndex index(doc);
    for (double x = 0; x < 10; x += 0.37)
        for (double y = -3; y < 8; y += 0.41) {
            SnapQuery q;
            q.cursor = {x, y};
            q.tol = 0.5;
            q.base = Pt{-10, 3};
            EXPECT_EQ(find_snap(doc, q), find_snap(doc, q, &index)) << x << "," << y;
        }
}

// Fixes the order of the results, which matters because ties keep the earlier candidate: the foot
// nearer the base, the opposite foot, then the two tangents.
TEST(PerTan, CircleOrderAndArcLimits) {
    Document doc;
    Circle c({0, 0}, 5.0);
    const auto pts = per_tan_points(c, {10, 0});
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[0].kind, "per");
    EXPECT_NEAR(pts[0].p.x, 5, 1e-12);
    EXPECT_EQ(pts[1].kind, "per");
    EXPECT_NEAR(pts[1].p.x, -5, 1e-12);
    EXPECT_EQ(pts[2].kind, "tan");
    EXPECT_GT(pts[2].p.y, 0);  // φ + α first
    EXPECT_LT(pts[3].p.y, 0);
    // From the centre every point of the circle is a foot, so none is singled out.
    EXPECT_TRUE(per_tan_points(c, {0, 0}).empty());  // base at the centre
    EXPECT_EQ(per_tan_points(c, {1, 0}).size(), 2u);  // inside: no tangents
    Arc upper({0, 0}, 5.0, 0.0, 180.0);
    const auto ap = per_tan_points(upper, {0, 10});
    ASSERT_EQ(ap.size(), 3u);  // (0, 5); (0, -5) lies off the arc; tangents at 150 and 30 degrees
    EXPECT_EQ(ap[0].kind, "per");
    EXPECT_NEAR(ap[1].p.x, 5 * std::cos(150 * std::numbers::pi / 180), 1e-12);
    EXPECT_NEAR(ap[2].p.x, 5 * std::cos(30 * std::numbers::pi / 180), 1e-12);
}

TEST(PerTan, OnArcTable) {
    struct Row {
        std::optional<double> s, e;
        double at;
        bool on;
    };
    // No angles mean a full circle, and so do equal ones (30 to 30). An arc from 350 to 10 runs
    // through 0. Points 5e-8 degrees past an end still count, a whole degree does not.
    for (const Row r : {Row{{}, {}, 123, true}, Row{0.0, 90.0, 45, true}, Row{0.0, 90.0, 90 + 5e-8, true},
                        Row{0.0, 90.0, -5e-8, true}, Row{0.0, 90.0, 91, false}, Row{350.0, 10.0, 0, true},
                        Row{350.0, 10.0, 180, false}, Row{30.0, 30.0, 200, true}}) {
        const double a = r.at * std::numbers::pi / 180;
        EXPECT_EQ(on_arc({0, 0}, r.s, r.e, {std::cos(a), std::sin(a)}), r.on) << r.at;
    }
}

TEST(Curves, PolylineArcAnglesBySweepSign) {
    // A half circle bulge 1 from (1,0) to (-1,0): counter-clockwise around (0,0).
    Polyline ccw(std::vector<Vertex>{{1, 0, 1.0}, {-1, 0, 0}}, false);
    auto k = curves(ccw);
    ASSERT_EQ(k.size(), 1u);
    EXPECT_FALSE(k[0].straight);
    EXPECT_NEAR(*k[0].start, 0, 1e-9);
    EXPECT_NEAR(*k[0].end, 180, 1e-9);
    Polyline cw(std::vector<Vertex>{{1, 0, -1.0}, {-1, 0, 0}}, false);
    k = curves(cw);
    ASSERT_EQ(k.size(), 1u);
    // Arcs are kept counter-clockwise whatever the sign of the bulge. The clockwise half from (1,
    // 0) passes below the centre, so it is stored with its ends swapped, from 180 up to 360.
    EXPECT_NEAR(*k[0].start, 180, 1e-9);
    EXPECT_NEAR(std::fmod(*k[0].end, 360.0), 0, 1e-9);  // the start direction, modulo 360
    // A zero-length segment and the closing segment.
    Polyline closed(std::vector<Vertex>{{0, 0}, {0, 0}, {10, 0}, {10, 10}}, true);
    // Four vertices closed make four segments; the one between the two equal vertices is dropped
    // and the closing one from (10, 10) to (0, 0) is kept.
    EXPECT_EQ(curves(closed).size(), 3u);
}
