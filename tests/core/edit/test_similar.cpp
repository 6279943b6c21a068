// The identical-shape search: keys independent of position, turning, start
// vertex and direction but not of mirroring; quantisation steps; the
// descriptions, the search's summary and the selection note.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/edit/similar.h"
#include "core/model/dimension.h"
#include "core/model/hatch.h"

using namespace vm;

namespace {

struct Drawing {
    std::vector<EntityPtr> owned;
    std::vector<const Entity*> ents;
    template <class T>
    int add(std::shared_ptr<T> e) {
        e->id = static_cast<int>(owned.size()) + 1;
        owned.push_back(e);
        ents.push_back(e.get());
        return e->id;
    }
    similar::Identical find(const std::vector<int>& ids) const { return similar::find_identical(ents, ids); }
};

// The outline turned by `deg` about the origin, then moved.
std::vector<Vertex> placed(std::vector<Vertex> v, double deg, Pt by) {
    const double a = deg * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    for (Vertex& p : v) p = {p.x * c - p.y * s + by.x, p.x * s + p.y * c + by.y, p.bulge};
    return v;
}

// The same outline drawn the other way round (bulges belong to the segment
// that starts at their vertex, so they move one place and change sign).
std::vector<Vertex> reversed(const std::vector<Vertex>& v, bool closed) {
    std::vector<Vertex> out;
    const std::size_t n = v.size();
    for (std::size_t i = n; i-- > 0;) {
        const std::size_t seg = closed ? (i + n - 1) % n : i - 1;
        out.push_back({v[i].x, v[i].y, (closed || i > 0) ? -v[seg].bulge : 0.0});
    }
    return out;
}

std::vector<Vertex> mirrored(std::vector<Vertex> v) {
    for (Vertex& p : v) p = {-p.x, p.y, -p.bulge};
    return v;
}

std::optional<similar::ShapeKey> key(const Entity& e) { return similar::shape_key(e); }

std::shared_ptr<Text> text_entity(std::string t, double h) {
    auto e = make<Text>();
    e->text = std::move(t);
    e->height = h;
    return e;
}

}  // namespace

TEST(Similar, CirclesOfOneDiameter) {
    Drawing d;
    d.add(make<Circle>(Pt{0, 0}, 2.5));
    d.add(make<Circle>(Pt{300, 40}, 2.5));
    d.add(make<Circle>(Pt{0, 0}, 2.51));
    const similar::Identical r = d.find({1});
    EXPECT_EQ(r.ids, (std::vector<int>{1, 2}));
    ASSERT_EQ(r.summary.size(), 1u);
    EXPECT_EQ(r.summary[0], (std::pair<std::string, int>{"okrąg Ø5", 2}));
    EXPECT_EQ(similar::selection_note(r), "Zaznaczono 2 × okrąg Ø5");
}

TEST(Similar, SeveralPatternsSortedByCount) {
    Drawing d;
    d.add(make<Circle>(Pt{0, 0}, 4.0));  // Ø8 met first
    d.add(make<Circle>(Pt{10, 0}, 2.5));
    d.add(make<Circle>(Pt{20, 0}, 2.5));
    d.add(make<Circle>(Pt{30, 0}, 4.0));
    d.add(make<Circle>(Pt{40, 0}, 2.5));
    d.add(make<Line>(Pt{0, 0}, Pt{7, 0}));
    const similar::Identical r = d.find({2, 4});
    EXPECT_EQ(r.ids, (std::vector<int>{1, 2, 3, 4, 5}));
    ASSERT_EQ(r.summary.size(), 2u);
    EXPECT_EQ(r.summary[0], (std::pair<std::string, int>{"okrąg Ø5", 3}));
    EXPECT_EQ(r.summary[1], (std::pair<std::string, int>{"okrąg Ø8", 2}));
    EXPECT_EQ(similar::selection_note(r), "Zaznaczono 5: 3 × okrąg Ø5, 2 × okrąg Ø8");

    // Equal counts keep the order in which the drawing meets them.
    Drawing e;
    e.add(make<Circle>(Pt{0, 0}, 4.0));
    e.add(make<Circle>(Pt{0, 0}, 2.5));
    const similar::Identical q = e.find({2, 1});
    EXPECT_EQ(q.summary[0].first, "okrąg Ø8");
    EXPECT_EQ(q.summary[1].first, "okrąg Ø5");
}

TEST(Similar, RectangleMatchesMovedTurnedRestartedAndReversedCopies) {
    const std::vector<Vertex> rect = {{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 0}};
    const std::vector<Vertex> restarted = {{40, 20, 0}, {0, 20, 0}, {0, 0, 0}, {40, 0, 0}};
    Drawing d;
    d.add(make<Polyline>(rect, true));
    d.add(make<Polyline>(placed(rect, 0, {500, -30}), true));
    d.add(make<Polyline>(placed(rect, 33, {-120, 75}), true));
    d.add(make<Polyline>(placed(restarted, 33, {10, 10}), true));
    d.add(make<Polyline>(placed(reversed(rect, true), -71, {3, 4}), true));
    d.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {40, 0, 0}, {40, 21, 0}, {0, 21, 0}}, true));
    d.add(make<Polyline>(rect, false));  // open: another shape
    const similar::Identical r = d.find({1});
    EXPECT_EQ(r.ids, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.summary[0], (std::pair<std::string, int>{"polilinia zamknięta (4 odc.)", 5}));
}

TEST(Similar, MirrorImageIsAnotherPart) {
    const std::vector<Vertex> l = {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {10, 30, 0}, {0, 30, 0}};
    Drawing d;
    d.add(make<Polyline>(l, true));
    d.add(make<Polyline>(mirrored(l), true));
    d.add(make<Polyline>(placed(l, 30, {200, 100}), true));
    d.add(make<Polyline>(placed(reversed(mirrored(l), true), 30, {200, 100}), true));
    EXPECT_EQ(d.find({1}).ids, (std::vector<int>{1, 3}));
    EXPECT_EQ(d.find({2}).ids, (std::vector<int>{2, 4}));

    // Arcs too: an outline with one round side and no axis of symmetry does
    // not match its mirror image, a slot does.
    const std::vector<Vertex> half = {{0, 0, 0}, {30, 0, 1}, {30, 10, 0}, {0, 20, 0}};
    const std::vector<Vertex> slot = {{0, 0, 0}, {30, 0, 1}, {30, 10, 0}, {0, 10, 1}};
    Drawing e;
    e.add(make<Polyline>(half, true));
    e.add(make<Polyline>(placed(mirrored(half), 90, {0, 0}), true));
    e.add(make<Polyline>(slot, true));
    e.add(make<Polyline>(placed(mirrored(slot), 12, {5, 5}), true));
    EXPECT_EQ(e.find({1}).ids, (std::vector<int>{1}));
    EXPECT_EQ(e.find({3}).ids, (std::vector<int>{3, 4}));
}

TEST(Similar, OpenPolylineMatchesItselfDrawnFromTheOtherEnd) {
    const std::vector<Vertex> hook = {{0, 0, 0}, {10, 0, 0.4}, {15, 5, 0}, {15, 20, 0}};
    Drawing d;
    d.add(make<Polyline>(hook, false));
    d.add(make<Polyline>(placed(reversed(hook, false), 145, {7, -9}), false));
    d.add(make<Polyline>(placed(mirrored(hook), 0, {0, 0}), false));
    EXPECT_EQ(d.find({1}).ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(d.find({2}).summary[0].first, "polilinia otwarta (3 odc.)");
}

TEST(Similar, VerticesCloserThanHalfAStepAreOne) {
    Drawing d;
    d.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 0}}, true));
    // A doubled corner (within 0.005: merged, keeping its own position) and
    // a closing vertex on the first.
    d.add(make<Polyline>(
        std::vector<Vertex>{{0, 0, 0}, {40, 0, 0}, {40.004, 0, 0}, {40, 20, 0}, {0, 20, 0}, {0, 0.004, 0}}, true));
    // Just too far apart: a short fifth side.
    d.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {40, 0, 0}, {40.006, 0, 0}, {40, 20, 0}, {0, 20, 0}}, true));
    EXPECT_EQ(d.find({1}).ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(similar::describe(*d.owned[1]), "polilinia zamknięta (4 odc.)");
    EXPECT_EQ(similar::describe(*d.owned[2]), "polilinia zamknięta (5 odc.)");

    // The merged vertex hands its bulge on.
    Polyline a({{0, 0, 0}, {10, 0, 1}, {20, 0, 0}}, false);
    Polyline b({{0, 0, 0}, {10, 0, 0}, {10.004, 0, 1}, {20, 0, 0}}, false);
    EXPECT_EQ(key(a), key(b));

    Polyline one({{1, 1, 0}}, false);
    Polyline dot({{1, 1, 0}, {1.003, 1, 0}}, true);
    EXPECT_FALSE(key(one));
    EXPECT_FALSE(key(dot));
    EXPECT_EQ(similar::describe(dot), "polilinia zamknięta (0 odc.)");
    Polyline broken({{0, 0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0, 0}}, false);
    EXPECT_FALSE(key(broken));
}

TEST(Similar, QuantisationSteps) {
    auto line = [](double len) { return make<Line>(Pt{3, 4}, Pt{3, 4 + len}); };
    EXPECT_NE(key(*line(5.004)), key(*line(5.006)));  // 500 and 501
    EXPECT_EQ(key(*line(4.996)), key(*line(5.004)));  // both 500
    EXPECT_EQ(similar::quant_len(0.005), 0.0);        // halves to even
    EXPECT_EQ(similar::quant_len(0.015), 2.0);
    EXPECT_EQ(similar::quant_len(0.025), 2.0);
    EXPECT_EQ(similar::quant_ang(90.004), 9000.0);

    // Arcs: 90 and 90.004 degrees match; start equal to end is 360 degrees.
    EXPECT_EQ(key(Arc({0, 0}, 5, 10, 100)), key(Arc({9, 9}, 5, 200, 290.004)));
    EXPECT_EQ(key(Arc({0, 0}, 5, 30, 30)), key(Arc({0, 0}, 5, 0, 360)));
    EXPECT_NE(key(Arc({0, 0}, 5, 0, 90)), key(Arc({0, 0}, 5, 0, 180)));
    EXPECT_NE(key(Arc({0, 0}, 5, 0, 90)), key(Arc({0, 0}, 6, 0, 90)));

    // Ellipses: axes and sweep; turning does not count.
    EXPECT_EQ(key(Ellipse({0, 0}, {10, 0}, 0.5)), key(Ellipse({5, 5}, {0, 10}, 0.5)));
    EXPECT_NE(key(Ellipse({0, 0}, {10, 0}, 0.5)), key(Ellipse({0, 0}, {10, 0}, 0.5, 0, std::numbers::pi)));
    EXPECT_NE(key(Ellipse({0, 0}, {10, 0}, 0.5)), key(Ellipse({0, 0}, {10, 0}, 0.6)));

    // Kinds never match each other.
    EXPECT_NE(key(Circle({0, 0}, 5)), key(Arc({0, 0}, 5, 0, 360)));

    EXPECT_EQ(similar::norm180(-180), 180.0);
    EXPECT_EQ(similar::norm180(180), 180.0);
    EXPECT_EQ(similar::norm180(190), -170.0);
    EXPECT_EQ(similar::norm180(-540), 180.0);
    EXPECT_EQ(similar::norm180(359), -1.0);
}

TEST(Similar, TextsPointsAndHatches) {
    Drawing d;
    d.add(text_entity("M8", 3.5));
    auto turned = text_entity("M8", 3.5);
    turned->rotation = 30;
    turned->font = "Other";
    turned->pos = {100, 100};
    turned->layer = "OPIS";
    d.add(turned);
    auto laser = make<LaserText>();
    laser->text = "M8";
    laser->height = 3.5;
    d.add(laser);
    d.add(text_entity("m8", 3.5));
    d.add(text_entity("M8", 5));
    EXPECT_EQ(d.find({1}).ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(d.find({3}).ids, (std::vector<int>{3}));
    EXPECT_EQ(d.find({1}).summary[0].first, "tekst „M8” h3,5");
    EXPECT_EQ(similar::describe(*laser), "tekst laserowy „M8” h3,5");

    Drawing p;
    p.add(make<PointEnt>(Pt{0, 0}));
    p.add(make<PointEnt>(Pt{50, -3}));
    p.add(make<Circle>(Pt{0, 0}, 1));
    EXPECT_EQ(p.find({2}).ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(p.find({2}).summary[0].first, "punkt");

    const Paths sq = {{{0, 0}, {100, 0}, {100, 60}, {0, 60}}};
    const Paths moved = {{{10, 10}, {70, 10}, {70, 110}, {10, 110}}};
    Drawing h;
    h.add(make<Hatch>(sq, "ANSI31", 2.0, 45.0));
    h.add(make<Hatch>(moved, "ansi31", 2.0, 405.0));  // name in any case, angle modulo 360
    h.add(make<Hatch>(moved, "ANSI31", 2.0, 135.0));  // another pattern angle
    h.add(make<Hatch>(moved, "ANSI31", 1.0, 45.0));   // another scale
    h.add(make<Hatch>(Paths{{{0, 0}, {100, 0}, {100, 61}, {0, 61}}}, "ANSI31", 2.0, 45.0));  // another area
    EXPECT_EQ(h.find({1}).ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(h.find({1}).summary[0].first, "kreskowanie ANSI31 pole 6000");
    EXPECT_EQ(similar::describe(Hatch(sq, "SOLID")), "wypełnienie pole 6000");
}

TEST(Similar, DimensionsHaveNoCounterparts) {
    Drawing d;
    auto dim = make<Dimension>(DimKind::Linear);
    dim->p2 = {10, 0};
    d.add(dim);
    d.add(make<Dimension>(DimKind::Leader));
    d.add(make<Circle>(Pt{0, 0}, 3));
    d.add(make<Circle>(Pt{9, 0}, 3));
    EXPECT_FALSE(key(*dim));
    const similar::Identical none = d.find({1, 2});
    EXPECT_TRUE(none.ids.empty());
    EXPECT_TRUE(none.summary.empty());
    EXPECT_EQ(similar::selection_note(none), similar::NO_MATCH_MSG);
    EXPECT_EQ(d.find({1, 3}).ids, (std::vector<int>{3, 4}));
    // Ids not among the given entities (hidden, deleted) are passed over.
    EXPECT_EQ(d.find({99, 4}).ids, (std::vector<int>{3, 4}));
    EXPECT_TRUE(d.find({}).ids.empty());
}

TEST(Similar, Descriptions) {
    struct Case {
        EntityPtr e;
        std::string text;
    };
    const Case cases[] = {
        {make<Circle>(Pt{0, 0}, 2.5), "okrąg Ø5"},
        {make<Arc>(Pt{0, 0}, 10.0, 0.0, 90.0), "łuk R10 90°"},
        {make<Arc>(Pt{0, 0}, 1.255, 350.0, 10.0), "łuk R1,25 20°"},
        {make<Line>(Pt{0, 0}, Pt{12.345, 0}), "linia 12,35"},
        {make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5), "elipsa 20×10"},
        {make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false), "polilinia otwarta (2 odc.)"},
        {text_entity("abcdefghijklmnopqrst", 2), "tekst „abcdefghijklmnopqrst” h2"},
        {text_entity("Łódź ąęśćżźńół 123456789", 2.5), "tekst „Łódź ąęśćżźńół 1234…” h2,5"},
        {make<PointEnt>(Pt{1, 2}), "punkt"},
    };
    for (const Case& c : cases) EXPECT_EQ(similar::describe(*c.e), c.text);
}

TEST(Similar, SelectionNoteShowsFourPairsAtMost) {
    Drawing d;
    for (int i = 1; i <= 5; ++i)
        for (int k = 0; k < 6 - i; ++k) d.add(make<Circle>(Pt{10.0 * k, 10.0 * i}, static_cast<double>(i)));
    std::vector<int> one_each;
    for (const EntityPtr& e : d.owned)
        if (e->kind() == Kind::Circle && std::find_if(one_each.begin(), one_each.end(), [&](int id) {
                                             return static_cast<const Circle&>(*d.owned[id - 1]).radius ==
                                                    static_cast<const Circle&>(*e).radius;
                                         }) == one_each.end())
            one_each.push_back(e->id);
    const similar::Identical r = d.find(one_each);
    EXPECT_EQ(r.ids.size(), 15u);
    EXPECT_EQ(similar::selection_note(r), "Zaznaczono 15: 5 × okrąg Ø2, 4 × okrąg Ø4, 3 × okrąg Ø6, 2 × okrąg Ø8 …");
}

// Random outlines with some arc sides: every moved, turned, restarted and
// reversed copy has the outline's key, its mirror image another one.
TEST(Similar, RandomOutlinesKeepTheirKeyUnderMotionsOnly) {
    std::uint64_t seed = 777;
    auto rnd = [&seed](double a, double b) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return a + (b - a) * static_cast<double>(seed >> 11) * (1.0 / 9007199254740992.0);
    };
    for (int k = 0; k < 200; ++k) {
        const int n = 3 + static_cast<int>(rnd(0, 7));
        const bool closed = k % 3 != 0;
        std::vector<Vertex> v;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * (i + rnd(0.1, 0.9)) / n, r = rnd(5, 50);
            v.push_back({r * std::cos(a), r * std::sin(a), rnd(0, 1) < 0.3 ? rnd(-0.8, 0.8) : 0.0});
        }
        if (!closed) v.back().bulge = 0.0;
        const Polyline base(v, closed);
        const std::optional<similar::ShapeKey> want = similar::shape_key(base);
        ASSERT_TRUE(want);
        std::vector<Vertex> turned = placed(v, rnd(-180, 180), {rnd(-1e3, 1e3), rnd(-1e3, 1e3)});
        if (closed) std::rotate(turned.begin(), turned.begin() + k % n, turned.end());
        EXPECT_EQ(similar::shape_key(Polyline(turned, closed)), want) << k;
        EXPECT_EQ(similar::shape_key(Polyline(placed(reversed(v, closed), rnd(-180, 180), {5, 5}), closed)), want) << k;
        EXPECT_NE(similar::shape_key(Polyline(mirrored(v), closed)), want) << k;
    }
}
