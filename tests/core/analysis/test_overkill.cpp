// Duplicate and overlap removal: zero length, exact copies and their keys,
// collinear merge against lines and polyline sides, same-circle merge, the
// summary and the edit made of the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/analysis/overkill.h"
#include "core/geom/geom.h"
#include "core/model/document.h"

namespace vm {
namespace {

using analysis::OverkillResult;

// Entities with ids 1, 2, ... in the given order.
struct Ents {
    std::vector<EntityPtr> own;
    std::vector<const Entity*> view() const {
        std::vector<const Entity*> v;
        for (const auto& e : own) v.push_back(e.get());
        return v;
    }
    // The id is taken from the size before the push, so own[i] has id i + 1. The returned
    // reference survives growth of the vector, since the entity sits behind its shared pointer.
    template <class T>
    T& add(std::shared_ptr<T> e) {
        e->id = static_cast<int>(own.size()) + 1;
        own.push_back(e);
        return *e;
    }
    OverkillResult run() const { return analysis::overkill(view()); }
};

// Null means the id has no change, whether it was left alone or removed. The pointer is borrowed
// from r and must not outlive it.
const Entity* changed(const OverkillResult& r, int id) {
    for (const auto& [k, st] : r.changes)
        if (k == id) return st.get();
    return nullptr;
}

int stat(const OverkillResult& r, const std::string& k) {
    const auto it = r.stats.find(k);
    return it == r.stats.end() ? 0 : it->second;
}

// The second line runs the other way and lies on another layer, yet counts as a copy. The
// summary's last number counts the objects checked, not those left.
TEST(Overkill, ReversedLineIsACopyAndTheLowestIdSurvives) {
    Ents s;
    s.add(make<Line>(Pt{0, 0}, Pt{10, 5}));
    auto& b = s.add(make<Line>(Pt{10, 5}, Pt{0, 0}));
    b.layer = "INNA";
    const OverkillResult r = s.run();
    EXPECT_EQ(r.removes, std::vector<int>{2});
    EXPECT_EQ(r.keep, std::set<int>{1});
    EXPECT_EQ(r.summary(), "USUŃ DUPLIKATY: usunięto 1 obj. (duplikaty: 1) · sprawdzono 2 obj.");
    const Edit ed = r.to_edit(s.view());
    EXPECT_EQ(ed.removes, std::vector<int>{2});
    ASSERT_EQ(ed.changes.size(), 1u);  // the kept line's own state
    EXPECT_EQ(ed.changes[0].first, 1);
    EXPECT_EQ(ed.msg, r.summary());
}

// The quarter arc of radius 0.01 is about 0.0157 long and still counts as zero, and polyline 6
// adds up to only 0.008 over two segments. The ellipse, id 7, stays although its half axis is
// 0.001.
TEST(Overkill, ZeroLengthObjects) {
    Ents s;
    s.add(make<Line>(Pt{0, 0}, Pt{0.005, 0}));
    s.add(make<Arc>(Pt{0, 0}, 5, 30, 30));  // full sweep, not zero
    s.add(make<Arc>(Pt{0, 0}, 0.01, 0, 90));
    s.add(make<Circle>(Pt{50, 50}, 0.005));
    s.add(make<Polyline>(std::vector<Vertex>{{1, 1, 0}}, false));
    s.add(make<Polyline>(std::vector<Vertex>{{1, 1, 0}, {1.004, 1, 0}, {1.008, 1, 0}}, false));
    s.add(make<Ellipse>(Pt{0, 0}, Pt{0.001, 0}, 0.5));
    const OverkillResult r = s.run();
    EXPECT_EQ(r.removes, (std::vector<int>{1, 3, 4, 5, 6}));
    EXPECT_EQ(stat(r, "zerowej długości"), 5);
}

TEST(Overkill, ClosedPolylineFromAnotherStartOrReversedIsACopy) {
    const std::vector<Vertex> v{{0, 0, 0}, {10, 0, 0.5}, {10, 10, 0}, {0, 10, -0.2}};
    // The cyclic order is kept, so each bulge still belongs to the same side: 0.5 from (10, 0) to
    // (10, 10), and -0.2 from (0, 10) back to (0, 0).
    std::vector<Vertex> shifted{v[2], v[3], v[0], v[1]};
    // reversed: each vertex carries the negated bulge of the one before it
    std::vector<Vertex> reversed{{0, 10, 0}, {10, 10, -0.5}, {10, 0, 0}, {0, 0, 0.2}};
    Ents s;
    s.add(make<Polyline>(v, true));
    s.add(make<Polyline>(shifted, true));
    s.add(make<Polyline>(reversed, true));
    s.add(make<Polyline>(v, false));  // open: not the same
    std::vector<Vertex> flipped = v;
    flipped[1].bulge = -0.5;
    s.add(make<Polyline>(flipped, true));
    EXPECT_EQ(analysis::dup_key(*s.own[0]), analysis::dup_key(*s.own[1]));
    EXPECT_EQ(analysis::dup_key(*s.own[0]), analysis::dup_key(*s.own[2]));
    const OverkillResult r = s.run();
    EXPECT_EQ(r.removes, (std::vector<int>{2, 3}));
    EXPECT_EQ(r.keep, std::set<int>{1});
}

TEST(Overkill, OpenPolylineReversedIsACopy) {
    Ents s;
    // The bulge 0.7 sits on the last vertex of an open polyline, where no segment follows, so it
    // must not enter the key. The 0.3 of the first segment becomes -0.3 on the middle vertex when
    // reversed.
    s.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0.3}, {10, 0, 0}, {10, 10, 0.7}}, false));
    s.add(make<Polyline>(std::vector<Vertex>{{10, 10, 0}, {10, 0, -0.3}, {0, 0, 0}}, false));
    EXPECT_EQ(s.run().removes, std::vector<int>{2});
}

TEST(Overkill, KeysIgnoreAttributesButNotGeometry) {
    auto a = make<Text>();
    a->text = "A";
    auto b = make<Text>();
    b->text = "A";
    b->layer = "X";
    auto c = make<Text>();
    c->text = "B";
    EXPECT_EQ(analysis::dup_key(*a), analysis::dup_key(*b));
    EXPECT_NE(analysis::dup_key(*a), analysis::dup_key(*c));
    // Angles compare modulo a full turn, so 360 to 450 is the arc 0 to 90, while 90 to 0 is the
    // remaining 270 degrees and needs another key.
    EXPECT_EQ(analysis::dup_key(Arc({0, 0}, 5, 0, 90)), analysis::dup_key(Arc({0, 0}, 5, 360, 450)));
    EXPECT_NE(analysis::dup_key(Arc({0, 0}, 5, 0, 90)), analysis::dup_key(Arc({0, 0}, 5, 90, 0)));
    EXPECT_EQ(analysis::dup_key(Ellipse({0, 0}, {10, 0}, 0.5)), analysis::dup_key(Ellipse({0, 0}, {-10, 0}, 0.5)));
    // Coordinates are compared by cells, not exactly: 1.004 falls in the cell of 1, whereas the
    // circle test at the end has 0 and 0.006 in different cells.
    EXPECT_EQ(analysis::dup_key(PointEnt({1, 2})), analysis::dup_key(PointEnt({1.004, 2})));
}

// Each line covers 10 of the run from 0 to 15, so the lower id wins the tie. The statistic counts
// both lines involved, though only one is removed.
TEST(Overkill, CollinearOverlapMergesIntoTheLowestId) {
    Ents s;
    s.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    s.add(make<Line>(Pt{5, 0}, Pt{15, 0}));
    const OverkillResult r = s.run();
    EXPECT_EQ(r.removes, std::vector<int>{2});
    const auto* l = static_cast<const Line*>(changed(r, 1));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->p1, (Pt{0, 0}));
    EXPECT_EQ(l->p2, (Pt{15, 0}));
    EXPECT_EQ(stat(r, "linie nakładające się"), 2);
    EXPECT_EQ(r.summary(),
              "USUŃ DUPLIKATY: usunięto 1 obj., poprawiono 1 (linie nakładające się: 2) · sprawdzono 2 obj.");
}

// The merged run goes to the line overlapping it most, which keeps its
// drawing direction.
TEST(Overkill, MergedRunGoesToTheLongestOverlapAndKeepsItsDirection) {
    Ents s;
    s.add(make<Line>(Pt{0, 0}, Pt{10, 10}));
    s.add(make<Line>(Pt{20, 20}, Pt{5, 5}));
    const OverkillResult r = s.run();
    EXPECT_EQ(r.removes, std::vector<int>{1});
    const auto* l = static_cast<const Line*>(changed(r, 2));
    ASSERT_TRUE(l);
    EXPECT_NEAR(l->p1.x, 20, 1e-9);
    EXPECT_NEAR(l->p1.y, 20, 1e-9);
    EXPECT_NEAR(l->p2.x, 0, 1e-9);
    EXPECT_NEAR(l->p2.y, 0, 1e-9);
}

TEST(Overkill, TouchingOrBarelyOverlappingLinesStay) {
    for (double end : {10.0, 10.005}) {
        Ents s;
        s.add(make<Line>(Pt{0, 0}, Pt{end, 0}));
        s.add(make<Line>(Pt{10, 0}, Pt{20, 0}));
        const OverkillResult r = s.run();
        EXPECT_TRUE(r.empty()) << end;
        EXPECT_EQ(r.summary(), "USUŃ DUPLIKATY: sprawdzono 2 obj. — brak duplikatów i nakładających się obiektów.");
    }
}

TEST(Overkill, LinesAlongAFixedPolylineSide) {
    Ents s;
    auto& pl = s.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}}, true));
    auto& inside = s.add(make<Line>(Pt{20, 0}, Pt{40, 0}));
    auto& beyond = s.add(make<Line>(Pt{90, 0}, Pt{120, 0}));
    // The side at y = 50 takes 0 to 100 out of the middle. The piece from -10 to 0 stays with this
    // line, and 100 to 110 becomes a new one that has to inherit layer and linetype.
    auto& across = s.add(make<Line>(Pt{-10, 50}, Pt{110, 50}));
    across.layer = "L";
    across.linetype = "DASHED";
    const OverkillResult r = s.run();
    EXPECT_EQ(r.removes, std::vector<int>{inside.id});
    const auto* b = static_cast<const Line*>(changed(r, beyond.id));
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->p1.x, 100, 1e-9);
    EXPECT_NEAR(b->p2.x, 120, 1e-9);
    const auto* c = static_cast<const Line*>(changed(r, across.id));
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->p1.x, -10, 1e-9);
    EXPECT_NEAR(c->p2.x, 0, 1e-9);
    ASSERT_EQ(r.adds.size(), 1u);
    const auto& added = static_cast<const Line&>(*r.adds[0]);
    EXPECT_NEAR(added.p1.x, 100, 1e-9);
    EXPECT_NEAR(added.p2.x, 110, 1e-9);
    EXPECT_EQ(added.layer, "L");
    EXPECT_EQ(added.linetype, std::optional<std::string>("DASHED"));
    EXPECT_EQ(changed(r, pl.id), nullptr);  // the polyline never changes
}

// Thousands of pieces on one slanted carrier: the dashes of one exploded
// dashed line stay as they are; with a copy shifted half a dash along they
// overlap into one run that one of them takes whole (the one overlapping it
// most, to the last bit of rounding); dashes along a polyline's side are
// cut back to what the side leaves.
TEST(Overkill, CrowdedCarrier) {
    // u has unit length, so t in at(t) is a distance along the carrier and the spans below can be
    // read as plain intervals.
    const Pt o{12.5, -7.25}, u{std::cos(0.3), std::sin(0.3)};
    auto at = [&](double t) { return Pt{o.x + t * u.x, o.y + t * u.y}; };
    const int n = 1500;
    Ents dashes;
    // Dash i covers 8i to 8i + 6, so a gap of 2 separates neighbours.
    for (int i = 0; i < n; ++i) dashes.add(make<Line>(at(8.0 * i), at(8.0 * i + 6)));
    EXPECT_TRUE(dashes.run().empty());

    Ents both = dashes;
    // A shifted dash covers 8i + 3 to 8i + 9: it closes the gap at 8i + 6 and reaches 1 into the
    // next dash, which chains all 3000 pieces into one run from 0 to 12001.
    for (int i = 0; i < n; ++i) both.add(make<Line>(at(8.0 * i + 3), at(8.0 * i + 9)));
    const OverkillResult r = both.run();
    ASSERT_EQ(r.removes.size(), static_cast<std::size_t>(2 * n - 1));
    ASSERT_EQ(r.changes.size(), 1u);
    // Rounding decides which dash survives, so the test does not fix its id, only that it is not
    // removed as well.
    EXPECT_TRUE(std::find(r.removes.begin(), r.removes.end(), r.changes[0].first) == r.removes.end());
    const auto& l = static_cast<const Line&>(*r.changes[0].second);
    EXPECT_LT(geom::dist(l.p1, at(0)), 1e-6);
    EXPECT_LT(geom::dist(l.p2, at(8.0 * (n - 1) + 9)), 1e-6);

    // A polyline side over the first half: the dashes there go, the one
    // across its end keeps what sticks out.
    Ents side = dashes;
    // n / 2 is 750, so the side runs from -1 to 6002. Dashes 0 to 749 end by 5998 and go; dash
    // 750, id 751, covers 6000 to 6006 and keeps 6002 to 6006.
    const Pt e0 = at(-1), e1 = at(8.0 * (n / 2) + 2);
    side.add(make<Polyline>(std::vector<Vertex>{{e0.x, e0.y, 0}, {e1.x, e1.y, 0}, {e1.x + 5, e1.y - 20, 0}}, false));
    const OverkillResult rs = side.run();
    EXPECT_EQ(rs.removes.size(), static_cast<std::size_t>(n / 2));
    ASSERT_EQ(rs.changes.size(), 1u);
    const auto& cut = static_cast<const Line&>(*changed(rs, n / 2 + 1));
    EXPECT_LT(geom::dist(cut.p1, e1), 1e-6);
    EXPECT_LT(geom::dist(cut.p2, at(8.0 * (n / 2) + 6)), 1e-6);
}

TEST(Overkill, ArcsCoveringTheCircleBecomeOneCircle) {
    Ents s;
    auto& first = s.add(make<Arc>(Pt{5, 5}, 20, 0, 120));
    first.layer = "K";
    // Neighbours overlap by 20 degrees and the last arc ends at 360, where the first begins, so no
    // gap is left. A circle is another entity type, hence three removals and one addition.
    s.add(make<Arc>(Pt{5, 5}, 20, 100, 240));
    s.add(make<Arc>(Pt{5, 5}, 20, 220, 360));
    const OverkillResult r = s.run();
    EXPECT_EQ(r.removes, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(r.adds.size(), 1u);
    const auto& c = static_cast<const Circle&>(*r.adds[0]);
    EXPECT_EQ(c.center, (Pt{5, 5}));
    EXPECT_EQ(c.radius, 20);
    EXPECT_EQ(c.layer, "K");
    EXPECT_EQ(stat(r, "łuki nakładające się"), 3);
}

TEST(Overkill, OverlappingArcsMergeIntoTheLowestId) {
    Ents s;
    s.add(make<Arc>(Pt{0, 0}, 10, 0, 90));
    // This arc sweeps 135 degrees against 90 for the first, yet the lower id is kept: arcs do not
    // follow the longest overlap rule used for lines.
    s.add(make<Arc>(Pt{0, 0}, 10, 45, 180));
    const OverkillResult r = s.run();
    EXPECT_EQ(r.removes, std::vector<int>{2});
    const auto* a = static_cast<const Arc*>(changed(r, 1));
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->start, 0);
    EXPECT_DOUBLE_EQ(a->end, 180);
}

TEST(Overkill, ArcsAcrossZeroDegreesMerge) {
    Ents s;
    // This arc passes through 0, so its end is smaller than its start. The union keeps that form,
    // 300 to 100, a sweep of 160 degrees.
    s.add(make<Arc>(Pt{0, 0}, 10, 300, 30));
    s.add(make<Arc>(Pt{0, 0}, 10, 10, 100));
    const OverkillResult r = s.run();
    EXPECT_EQ(r.removes, std::vector<int>{2});
    const auto* a = static_cast<const Arc*>(changed(r, 1));
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->start, 300);
    EXPECT_DOUBLE_EQ(a->end, 100);
}

TEST(Overkill, ArcsOnACircleAndCircleCopies) {
    Ents s;
    s.add(make<Circle>(Pt{0, 0}, 10));
    s.add(make<Arc>(Pt{0, 0}, 10, 10, 50));
    s.add(make<Circle>(Pt{0.006, 0}, 10));  // another key cell: merged only because an arc is there
    const OverkillResult r = s.run();
    // The vector is compared in order: the circle copy is listed before the arc, not by ascending
    // id.
    EXPECT_EQ(r.removes, (std::vector<int>{3, 2}));
    EXPECT_EQ(stat(r, "łuki na okręgu"), 1);
    EXPECT_EQ(stat(r, "duplikaty"), 1);
    EXPECT_EQ(r.keep, std::set<int>{1});
    EXPECT_EQ(r.summary(), "USUŃ DUPLIKATY: usunięto 2 obj. (duplikaty: 1 · łuki na okręgu: 1) · sprawdzono 3 obj.");

    Ents two;
    two.add(make<Circle>(Pt{0, 0}, 10));
    two.add(make<Circle>(Pt{0.006, 0}, 10));
    EXPECT_TRUE(two.run().empty());
}

}  // namespace
}  // namespace vm
