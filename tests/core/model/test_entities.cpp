#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/geom/geom.h"
#include "core/model/entities.h"
#include "core/model/font_services.h"
#include "core/model/linetypes.h"
#include "core/model/state_json.h"
#include "support/fake_fonts.h"

using namespace vm;

namespace {

std::vector<std::string> ref_names(const Entity& e) {
    std::vector<std::string> out;
    for (const auto& r : e.snap_refs()) out.push_back(r.ref);
    return out;
}

void expect_opt_pt(std::optional<Pt> p, double x, double y, double tol = 1e-9) {
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, x, tol);
    EXPECT_NEAR(p->y, y, tol);
}

std::string property_row(const Entity& e, const std::string& label) {
    for (const auto& r : e.describe())
        if (r.label == label) return r.value;
    return "<missing>";
}
}  // namespace

TEST(EntityBase, DefaultLineAndItsState) {
    Line l;
    EXPECT_EQ(l.id, -1);
    EXPECT_EQ(l.layer, "0");
    EXPECT_FALSE(l.color);
    EXPECT_FALSE(l.linetype);
    EXPECT_EQ(l.type(), "Linia");
    EXPECT_EQ(l.state_json().dump(),
              R"({"layer":"0","color":null,"linetype":null,"p1":{"__t":[0.0,0.0]},"p2":{"__t":[0.0,0.0]}})");
}

TEST(EntityBase, PathsKeepIdentityUntilInvalidated) {
    auto l = make<Line>(Pt{0, 0}, Pt{10, 0});
    const PathsPtr first = l->paths();
    EXPECT_EQ(l->paths().get(), first.get());
    const auto gen = Entity::GEN.load();
    l->translate(1, 0);
    EXPECT_NE(l->paths().get(), first.get());
    EXPECT_GT(Entity::GEN.load(), gen);
    const PathsPtr second = l->paths();
    Line other(Pt{0, 0}, Pt{1, 1});
    l->set_state(other);
    EXPECT_NE(l->paths().get(), second.get());
    EXPECT_EQ(l->p2, (Pt{1, 1}));
}

// A revision is never given twice: each entity made or copied and each
// invalidation takes a new one, so that equal revisions mean the same
// geometry to the caches that key on them.
TEST(EntityBase, RevisionsAreNewForEveryEntityCopyAndChange) {
    auto l = make<Line>(Pt{0, 0}, Pt{10, 0});
    const std::uint64_t made = l->revision();
    EXPECT_EQ(l->revision(), made);  // looking changes nothing
    l->paths();
    l->bbox();
    EXPECT_EQ(l->revision(), made);
    const EntityPtr copy = l->clone();
    const EntityPtr snapshot = l->state();
    const auto other = make<Line>(Pt{0, 0}, Pt{10, 0});
    std::set<std::uint64_t> seen{made, copy->revision(), snapshot->revision(), other->revision()};
    EXPECT_EQ(seen.size(), 4u);
    l->translate(1, 0);
    EXPECT_TRUE(seen.insert(l->revision()).second);
    l->set_state(*other);
    EXPECT_TRUE(seen.insert(l->revision()).second);
}

// An exchange of states (what undo and redo do) takes the revision along
// with the geometry: each revision still names one geometry, so a cache of
// chords keyed on it cannot give the state just put back the chords of the
// one taken away. Kinds whose paths are not their own take new ones.
TEST(EntityBase, SwappedStatesTakeTheirRevisionsAlong) {
    auto c = make<Circle>(Pt{0, 0}, 2.0);
    const EntityPtr held = c->held();
    c->translate(5, 0);
    const std::uint64_t moved = c->revision(), before = held->revision();
    ASSERT_NE(moved, before);
    c->swap_state(*held);
    EXPECT_EQ(c->center, (Pt{0, 0}));
    EXPECT_EQ(c->revision(), before);
    EXPECT_EQ(held->revision(), moved);
    c->swap_state(*held);
    EXPECT_EQ(c->center, (Pt{5, 0}));
    EXPECT_EQ(c->revision(), moved);

    auto t = make<Text>();
    t->text = "A";
    const EntityPtr th = t->held();
    const std::uint64_t t0 = t->revision(), h0 = th->revision();
    t->swap_state(*th);
    EXPECT_NE(t->revision(), t0);
    EXPECT_NE(t->revision(), h0);
}

// Paths asked for once of the kinds made by arithmetic are not kept; paths
// already made, and those of the other kinds, are the entity's own.
TEST(EntityBase, WithPathsKeepsNoPathsItHadToMake) {
    auto c = make<Circle>(Pt{5, 5}, 2.0);
    std::size_t points = 0;
    c->with_paths([&](const Paths& p) { points = p.at(0).size(); });
    EXPECT_EQ(points, 121u);
    EXPECT_FALSE(c->paths_made());
    const PathsPtr own = c->paths();
    c->with_paths([&](const Paths& p) { EXPECT_EQ(&p, own.get()); });
    auto t = make<Text>();
    t->text = "AB";
    t->with_paths([](const Paths&) {});
    EXPECT_TRUE(t->paths_made());
}

TEST(EntityBase, GenGrowsAtomicallyAcrossThreads) {
    const auto before = Entity::GEN.load();
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([] {
            Circle c;
            for (int i = 0; i < 10000; ++i) c.invalidate();
        });
    for (auto& t : ts) t.join();
    EXPECT_GE(Entity::GEN.load() - before, 40000u);
}

TEST(EntityBase, StateIsAnUnattachedSnapshotThatLeavesGenAlone) {
    auto p = make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {1, 0, 0.5}}, true);
    p->id = 3;
    p->color = 4;
    const PathsPtr paths = p->paths();
    const auto gen = Entity::GEN.load();
    EntityPtr s = p->state();
    EXPECT_EQ(Entity::GEN.load(), gen);  // a snapshot invalidates nothing
    EXPECT_EQ(s->id, -1);
    EXPECT_EQ(s->kind(), Kind::Polyline);
    EXPECT_EQ(s->state_json(), p->state_json());
    EXPECT_NE(s->paths().get(), paths.get());  // the snapshot builds its own geometry
    EXPECT_EQ(*s->paths(), *paths);
    EXPECT_EQ(p->paths().get(), paths.get());  // the entity keeps its cache
    std::static_pointer_cast<Polyline>(s)->vertices[0].x = 9;
    EXPECT_EQ(p->vertices[0].x, 0);
    EXPECT_EQ(p->id, 3);
}

TEST(EntityBase, CloneIsDeepAndUnattached) {
    auto p = make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
    p->id = 7;
    auto c = std::static_pointer_cast<Polyline>(p->clone());
    EXPECT_EQ(c->id, -1);
    c->vertices[0].x = 99;
    EXPECT_EQ(p->vertices[0].x, 0);
    EXPECT_NE(c.get(), p.get());
    EXPECT_EQ(c->kind(), Kind::Polyline);
}

TEST(EntityBase, BoxReferences) {
    Circle c(Pt{10, 10}, 5);
    expect_opt_pt(c.ref_point("bb:c,c"), 10, 10);
    expect_opt_pt(c.ref_point("bb:r,t"), 15, 15);
    expect_opt_pt(c.ref_point("bb:l,b"), 5, 5);
    for (const char* bad : {"bb:cc", "bb:c,c,c", "bb:x,c", "bb:c,z", "bb:", "bb:c,"}) EXPECT_FALSE(c.ref_point(bad)) << bad;
    Line l(Pt{0, 0}, Pt{2, 0});
    EXPECT_FALSE(l.ref_point("c"));
}

TEST(EntityBase, NoPathsMeansInfiniteDistance) {
    Polyline empty;
    EXPECT_TRUE(std::isinf(empty.distance(1, 1)));
    EXPECT_EQ(empty.bbox(), (Box{0, 0, 0, 0}));
}

TEST(EntityBase, FmtTable) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {{2.5, "2.5"},       {3, "3"},       {100, "100"},    {1234.567, "1234.57"},
                 {2.345, "2.35"},    {2.675, "2.67"}, {0.004, "0"},   {-0.004, "-0"},
                 {999999999.999, "1000000000"}, {1e9, "1e+09"}, {-1234567890, "-1.23e+09"}};
    for (const auto& c : cases) EXPECT_EQ(prop_number(c.v), c.text) << c.v;
}

TEST(Line, GripsDistanceAndRows) {
    Line l(Pt{0, 0}, Pt{2, 0});
    l.move_grip("mid", {5, 5});
    EXPECT_EQ(l.p1, (Pt{4, 5}));
    EXPECT_EQ(l.p2, (Pt{6, 5}));
    l.move_grip("nope", {0, 0});
    EXPECT_EQ(l.p1, (Pt{4, 5}));
    EXPECT_DOUBLE_EQ(l.distance(5, 8), 3);
    EXPECT_EQ(ref_names(l), (std::vector<std::string>{"p1", "p2", "mid"}));

    Line down(Pt{0, 0}, Pt{0, -1});
    EXPECT_EQ(property_row(down, "Kąt"), "270°");
    Line right(Pt{0, 0}, Pt{1, 0});
    EXPECT_EQ(property_row(right, "Kąt"), "0°");
    Line d(Pt{1, 1}, Pt{4, 5});
    EXPECT_EQ(d.describe(), (std::vector<PropRow>{{"Długość", "5"}, {"Kąt", "53.13°"}, {"ΔX", "3"}, {"ΔY", "4"}}));
}

TEST(PointEnt, NoPathsBoxIsThePoint) {
    PointEnt p(Pt{3, 4});
    EXPECT_TRUE(p.paths()->empty());
    EXPECT_EQ(p.bbox(), (Box{3, 4, 3, 4}));
    EXPECT_DOUBLE_EQ(p.distance(0, 0), 5);
    ASSERT_EQ(p.snap_refs().size(), 1u);
    EXPECT_EQ(p.snap_refs()[0].kind, SnapKind::Node);
    EXPECT_EQ(p.snap_refs()[0].ref, "p");
    p.move_grip("anything", {1, 2});
    EXPECT_EQ(p.pos, (Pt{1, 2}));
    EXPECT_EQ(p.describe(), (std::vector<PropRow>{{"X", "1"}, {"Y", "2"}}));
}

TEST(Circle, PathsDistanceGripsRows) {
    Circle c(Pt{0, 0}, 10);
    ASSERT_EQ(c.paths()->size(), 1u);
    const Path& p = c.paths()->front();
    EXPECT_EQ(p.size(), 121u);
    EXPECT_EQ(p.front(), (Pt{10, 0}));
    EXPECT_DOUBLE_EQ(c.distance(0, 0), 10);
    EXPECT_DOUBLE_EQ(c.distance(13, 4), std::fabs(std::hypot(13, 4) - 10));
    EXPECT_EQ(ref_names(c), (std::vector<std::string>{"c", "q0", "q90", "q180", "q270"}));
    ASSERT_TRUE(c.ref_circle("circle"));
    EXPECT_FALSE(c.ref_circle("c"));
    EXPECT_EQ(c.grips().size(), 5u);
    c.move_grip("r", {0, 0});
    EXPECT_DOUBLE_EQ(c.radius, 1e-6);
    Circle d(Pt{1.5, -2}, 12.5);
    EXPECT_EQ(d.describe(), (std::vector<PropRow>{{"Średnica", "Ø25"}, {"Promień", "12.5"}, {"Środek", "1.5; -2"}}));
}

TEST(Arc, FullCircleWhenAnglesAreEqual) {
    Arc a(Pt{0, 0}, 2, 30, 30);
    EXPECT_EQ(a.paths()->front().size(), 121u);
    EXPECT_NEAR(a.paths()->front().front().x, 2 * std::cos(30 * std::numbers::pi / 180), 1e-12);
    EXPECT_EQ(property_row(a, "Kąt łuku"), "360°");
    auto names = ref_names(a);
    for (const char* q : {"q0", "q90", "q180", "q270"}) EXPECT_NE(std::find(names.begin(), names.end(), q), names.end());
    EXPECT_NEAR(a.distance(-3, 0), 1, 1e-12);  // never falls back to the end points
}

TEST(Arc, CrossingZeroListsOnlyQ0) {
    Arc a(Pt{0, 0}, 10, 350, 10);
    EXPECT_EQ(ref_names(a), (std::vector<std::string>{"s", "e", "mid", "c", "q0"}));
    expect_opt_pt(a.ref_point("mid"), 10, 0);
    expect_opt_pt(a.ref_point("q90"), 0, 10);
    expect_opt_pt(a.ref_point("q45"), 10 * std::cos(std::numbers::pi / 4), 10 * std::sin(std::numbers::pi / 4));
    EXPECT_FALSE(a.ref_point("qx"));
    EXPECT_FALSE(a.ref_point("q"));
}

TEST(Arc, DistanceOffTheArcGoesToTheNearerEnd) {
    Arc a(Pt{0, 0}, 10, 0, 90);
    EXPECT_NEAR(a.distance(-5, -5), std::sqrt(250.0), 1e-12);
    EXPECT_NEAR(a.distance(5, 5), 10 - std::sqrt(50.0), 1e-12);
}

TEST(Arc, GripsAndRows) {
    Arc a(Pt{0, 0}, 10, 0, 90);
    ASSERT_EQ(a.grips().size(), 2u);
    EXPECT_NEAR(a.grips()[1].p.x, 10 * std::cos(std::numbers::pi / 4), 1e-12);
    a.move_grip("r", {0, 20});
    EXPECT_DOUBLE_EQ(a.radius, 20);
    EXPECT_EQ(a.start, 0);
    EXPECT_EQ(a.end, 90);
    EXPECT_EQ(a.describe(), (std::vector<PropRow>{{"Promień", "R20"}, {"Kąt łuku", "90°"}, {"Długość", "31.42"}}));
}

TEST(Ellipse, DefaultIsFull) {
    Ellipse e;
    EXPECT_EQ(e.paths()->front().size(), 129u);
    EXPECT_EQ(e.paths()->front().front(), e.paths()->front().back());
    EXPECT_EQ(ref_names(e), (std::vector<std::string>{"c", "q0", "q1", "q2", "q3"}));
    Ellipse same_ends;
    same_ends.start = same_ends.end = 1;
    EXPECT_TRUE(same_ends.is_full());
    EXPECT_EQ(e.describe(), (std::vector<PropRow>{{"Oś wielka", "20"}, {"Oś mała", "10"}, {"Kąt osi", "0°"}}));
}

TEST(Ellipse, HalfEllipse) {
    Ellipse e;
    e.start = 0;
    e.end = std::numbers::pi;
    EXPECT_EQ(e.paths()->front().size(), 65u);
    EXPECT_EQ(ref_names(e), (std::vector<std::string>{"c", "q0", "q1", "q2", "s", "e", "mid"}));
    expect_opt_pt(e.ref_point("mid"), 0, 5);
    EXPECT_EQ(property_row(e, "Łuk elipsy"), "180°");
    Ellipse piece;
    piece.start = 0;
    piece.end = 0.01;
    EXPECT_EQ(piece.paths()->front().size(), 13u);  // at least 12 chords
}

TEST(Ellipse, NormalizeKeepsEveryPoint) {
    Ellipse e(Pt{0, 0}, Pt{10, 0}, 2, 0, std::numbers::pi / 2);
    const Pt before = e.point_at(std::numbers::pi / 4);
    e.normalize();
    EXPECT_NEAR(e.major.x, 0, 1e-12);
    EXPECT_NEAR(e.major.y, 20, 1e-12);
    EXPECT_DOUBLE_EQ(e.ratio, 0.5);
    EXPECT_NEAR(e.start, 3 * std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(e.end, 0, 1e-12);
    const Pt after = e.point_at(e.start + std::numbers::pi / 4);
    EXPECT_NEAR(before.x, after.x, 1e-9);
    EXPECT_NEAR(before.y, after.y, 1e-9);
}

TEST(Ellipse, MinorGrip) {
    Ellipse e;
    e.move_grip("b", {3, 8});
    EXPECT_DOUBLE_EQ(e.ratio, 0.8);
    Ellipse f;
    f.move_grip("b", {3, 30});
    EXPECT_NEAR(f.major.x, 0, 1e-12);
    EXPECT_NEAR(f.major.y, 30, 1e-12);
    EXPECT_NEAR(f.ratio, 1.0 / 3.0, 1e-15);
    Ellipse g;
    g.move_grip("a", {0, 0});  // too close to the centre: nothing changes
    EXPECT_EQ(g.major, (Pt{10, 0}));
    g.move_grip("a", {0, 20});
    EXPECT_NEAR(g.b(), 5, 1e-12);  // the minor axis keeps its length
    EXPECT_EQ(g.major, (Pt{0, 20}));
}

TEST(Polyline, OpenWithHalfCircle) {
    Polyline p({{0, 0, 0}, {10, 0, 1}, {10, 10, 0}}, false);
    EXPECT_EQ(p.paths()->front().size(), 62u);
    EXPECT_EQ(ref_names(p), (std::vector<std::string>{"v0", "v1", "v2", "m0", "m1", "c1"}));
    expect_opt_pt(p.ref_point("m0"), 5, 0);
    expect_opt_pt(p.ref_point("m1"), 15, 5);
    expect_opt_pt(p.ref_point("c1"), 10, 5);
    auto a1 = p.ref_circle("a1");
    ASSERT_TRUE(a1);
    EXPECT_NEAR(a1->center.x, 10, 1e-12);
    EXPECT_NEAR(a1->center.y, 5, 1e-12);
    EXPECT_NEAR(a1->r, 5, 1e-12);
    EXPECT_FALSE(p.ref_circle("a0"));
    EXPECT_FALSE(p.ref_circle("a2"));
    EXPECT_NEAR(p.length(), 10 + 5 * std::numbers::pi, 1e-12);
    EXPECT_FALSE(p.ref_point("v7"));
    EXPECT_FALSE(p.ref_point("v1x"));
}

TEST(Polyline, ClosedSquare) {
    Polyline p({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
    EXPECT_EQ(p.describe(),
              (std::vector<PropRow>{{"Wierzchołki", "4"}, {"Zamknięta", "tak"}, {"Długość", "40"}, {"Pole", "100 mm²"}}));
    const Path& path = p.paths()->front();
    EXPECT_EQ(path.size(), 5u);
    EXPECT_EQ(path.back(), path.front());
}

TEST(Polyline, DegenerateCases) {
    Polyline one({{3, 4, 0}}, false);
    ASSERT_EQ(one.paths()->size(), 1u);
    EXPECT_EQ(one.paths()->front().size(), 1u);
    EXPECT_EQ(one.length(), 0);
    Polyline none;
    EXPECT_TRUE(none.paths()->empty());
    EXPECT_EQ(none.bbox(), (Box{0, 0, 0, 0}));
    Polyline dup({{0, 0, 0}, {0, 0, 0.5}, {5, 0, 0}}, false);
    // The zero-length segment 0 gets no midpoint or centre; segment 1 is an arc.
    EXPECT_EQ(ref_names(dup), (std::vector<std::string>{"v0", "v1", "v2", "m1", "c1"}));
    dup.move_grip("v1", {1, 1});
    EXPECT_EQ(dup.vertices[1], (Vertex{1, 1, 0.5}));  // keeps its bulge
    dup.move_grip("v9", {7, 7});
    dup.move_grip("x1", {7, 7});
    EXPECT_EQ(dup.vertices.size(), 3u);
    EXPECT_EQ(property_row(Polyline({{0, 0, 0}, {3, 4, 0}}, false), "Zamknięta"), "nie");
}

TEST(Text, BoxWithoutFontServices) {
    Text t;
    t.text = "AB";
    t.height = 10;
    EXPECT_DOUBLE_EQ(t.line_width("AB"), 15);
    EXPECT_EQ(t.bbox(), (Box{0, 0, 15, 10}));

    Text two;
    two.text = "A\nBCD";
    two.height = 3;
    two.valign = VAlign::Top;
    const Box b = two.bbox();
    EXPECT_DOUBLE_EQ(b.xmax - b.xmin, 6.75);
    EXPECT_DOUBLE_EQ(b.ymin, -8);
    EXPECT_DOUBLE_EQ(b.ymax, 0);
}

TEST(Text, AlignmentRotationAndDistance) {
    Text t;
    t.text = "AB";
    t.height = 10;
    t.halign = HAlign::Center;
    t.valign = VAlign::Middle;
    t.pos = {100, 50};
    EXPECT_EQ(t.bbox(), (Box{92.5, 45, 107.5, 55}));
    t.rotation = 90;
    t.invalidate();  // a direct field change
    const Box r = t.bbox();
    EXPECT_NEAR(r.xmin, 95, 1e-9);
    EXPECT_NEAR(r.ymax, 57.5, 1e-9);

    Text empty;
    EXPECT_EQ(empty.bbox(), (Box{0, 0, 0, 3.5}));

    Text rot;
    rot.text = "ABCD";
    rot.height = 10;
    rot.rotation = 45;
    const Box rb = rot.bbox();
    // A point of the axis-parallel box outside the rotated rectangle is still inside.
    EXPECT_EQ(rot.distance(rb.xmin + 0.5, rb.ymin + 0.5), 0);
    EXPECT_GT(rot.distance(rb.xmax + 3, rb.ymax), 2.9);
}

TEST(Text, MeasuredByTheFontServicesAndCodePoints) {
    Text t;
    t.text = "Ø20";
    t.height = 2;
    EXPECT_DOUBLE_EQ(t.line_width(t.text), 3 * 2 * 0.75);  // three characters, not four bytes
    {
        auto font = std::make_shared<test::FakeFonts>();
        font->width = [](std::string_view line) {
            return line.empty() ? std::nullopt : std::optional<double>(0.5);
        };
        const ScopedFontServices use(font);
        EXPECT_DOUBLE_EQ(t.line_width(t.text), 1.0);
        EXPECT_DOUBLE_EQ(t.line_width(""), 0.0);
    }
    EXPECT_DOUBLE_EQ(t.line_width(t.text), 3 * 2 * 0.75);
    Text long_text;
    long_text.text = std::string(30, 'a') + "ąęłóżźćńśĄ" + "tail";
    EXPECT_EQ(property_row(long_text, "Treść"), std::string(30, 'a') + "ąęłóżźćńśĄ");
}

TEST(LaserText, DefaultsFallbackAndBridgeWidth) {
    LaserText t;
    EXPECT_EQ(t.kind(), Kind::LaserText);
    EXPECT_EQ(t.class_name(), "LaserText");
    EXPECT_EQ(t.type(), "Tekst laserowy");
    EXPECT_EQ(t.height, 20);
    EXPECT_EQ(t.font, "Arial");
    EXPECT_TRUE(t.bold);
    t.text = "AB";
    EXPECT_TRUE(t.contours().empty());
    EXPECT_EQ(t.islands_left(), 0);
    EXPECT_EQ(t.paths()->size(), 1u);  // the text box
    EXPECT_EQ(t.bbox(), (Box{0, 0, 30, 20}));
    EXPECT_EQ(property_row(t, "Konturów"), "0");
    EXPECT_EQ(property_row(t, "Mostek"), "1.6 (auto)");
    EXPECT_EQ(property_row(t, "Rodzaj"), "Napis wycinany w blasze (mostki)");
    t.height = 5;
    EXPECT_DOUBLE_EQ(t.bridge_width(), 1);
    t.height = 100;
    EXPECT_DOUBLE_EQ(t.bridge_width(), 5);
    t.bridge = 2.5;
    EXPECT_DOUBLE_EQ(t.bridge_width(), 2.5);
    t.mode = LaserMode::Outline;
    EXPECT_EQ(property_row(t, "Mostek"), "<missing>");
    EXPECT_EQ(property_row(t, "Rodzaj"), "Litery jako detale (bez mostków)");
    t.mode = LaserMode::Stencil;
    EXPECT_EQ(property_row(t, "Rodzaj"), "Napis wycinany w blasze (mostki)");
}

TEST(LaserText, ContoursFromTheBuildAndExplode) {
    // Every line is one letter half a cap height wide whose hole is far too
    // small to carry a bridge: a 10 x 20 mm block at the default height.
    auto font = std::make_shared<test::FakeFonts>();
    font->outline = [](std::string_view, double) {
        const double e = 1e-8;
        return GlyphOutline{geosx::polygon({{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}, {0, 0}},
                                           {{{0.2, 0.5}, {0.2, 0.5 + e}, {0.2 + e, 0.5 + e}, {0.2 + e, 0.5},
                                             {0.2, 0.5}}}),
                            0.5};
    };
    const ScopedFontServices use(font);
    LaserText t;
    t.text = "I";
    t.pos = {5, 5};
    t.rotation = 90;
    t.color = 3;
    t.layer = "NAPISY";
    t.linetype = "HIDDEN";
    auto rings = t.contours();
    ASSERT_EQ(rings.size(), 2u);  // the block and its hole
    bool corner = false;          // (10, 0) turned by 90 degrees about pos
    for (const Pt& p : rings[0]) corner = corner || (std::abs(p.x - 5) < 1e-9 && std::abs(p.y - 15) < 1e-9);
    EXPECT_TRUE(corner);
    const Box b = geom::bbox_of_paths({rings[0]});
    EXPECT_NEAR(b.xmin, -15, 1e-9);
    EXPECT_NEAR(b.ymax, 15, 1e-9);
    EXPECT_EQ(t.islands_left(), 1);
    EXPECT_EQ(property_row(t, "Konturów"), "2");
    auto polys = t.explode();
    ASSERT_EQ(polys.size(), 2u);  // one closed polyline per ring
    EXPECT_TRUE(polys[0]->closed);
    EXPECT_EQ(polys[0]->vertices.size(), 4u);  // no repeated closing vertex
    EXPECT_EQ(polys[0]->color, 3);
    EXPECT_EQ(polys[0]->layer, "NAPISY");
    EXPECT_EQ(polys[0]->linetype, "HIDDEN");
    t.mode = LaserMode::Outline;
    EXPECT_EQ(t.islands_left(), 0);
}

TEST(EntityState, JsonRoundTripForEveryClass) {
    for (const char* cls : {"Line", "PointEnt", "Circle", "Arc", "Ellipse", "Polyline", "Text", "LaserText"}) {
        EntityPtr e = make_entity(cls);
        ASSERT_TRUE(e) << cls;
        EXPECT_EQ(e->class_name(), cls);
        const auto st = e->state_json();
        EntityPtr f = make_entity(cls);
        f->set_state_json(st);
        EXPECT_EQ(f->state_json(), st) << cls;
    }
    EXPECT_FALSE(make_entity("Dimensionx"));
}

TEST(EntityState, JsonReadsKnownKeysAndRefusesWrongTypes) {
    Polyline p;
    p.set_state_json(nlohmann::ordered_json::parse(
        R"({"vertices":[[0,0,0],[10,0,0.5]],"closed":true,"unknown":5,"color":3,"layer":"A"})"));
    EXPECT_EQ(p.vertices.size(), 2u);
    EXPECT_EQ(p.vertices[1].bulge, 0.5);
    EXPECT_TRUE(p.closed);
    EXPECT_EQ(p.color, 3);
    EXPECT_EQ(p.layer, "A");
    const auto before = p.state_json();
    for (const char* bad : {R"({"closed":1})", R"({"vertices":[[0]]})", R"({"layer":5})", R"({"color":"red"})",
                            R"({"vertices":{"a":1}})", R"({"layer":"B","closed":"yes"})"}) {
        EXPECT_THROW(p.set_state_json(nlohmann::ordered_json::parse(bad)), StateFormatError) << bad;
        EXPECT_EQ(p.state_json(), before) << bad;
    }
    Text t;
    EXPECT_THROW(t.set_state_json(nlohmann::ordered_json::parse(R"({"halign":1.5})")), StateFormatError);
    t.set_state_json(nlohmann::ordered_json::parse(R"({"halign":2.0,"height":7,"pos":[1,2]})"));
    EXPECT_EQ(t.halign, HAlign::Right);
    EXPECT_EQ(t.height, 7.0);
    EXPECT_EQ(t.pos, (Pt{1, 2}));
    Circle c;
    c.set_state_json(nlohmann::ordered_json::parse(R"({"color":0})"));
    EXPECT_FALSE(c.color);  // not a valid colour: by layer
}

TEST(EntityState, SetStateIgnoresAnotherKind) {
    Line l(Pt{1, 1}, Pt{2, 2});
    Circle c;
    l.set_state(c);
    EXPECT_EQ(l.p1, (Pt{1, 1}));
}

TEST(Linetypes, AxisLooksAtTheEntitysOwnField) {
    Line l;
    l.linetype = "ACAD_ISO04W100";
    EXPECT_TRUE(linetypes::is_axis(l));
    Line by_layer;
    EXPECT_FALSE(linetypes::is_axis(by_layer));
}

TEST(EntityState, KeysComeInFieldOrderForEveryClass) {
    const std::vector<std::string> base = {"layer", "color", "linetype"};
    auto with = [&](std::vector<std::string> own) {
        std::vector<std::string> all = base;
        all.insert(all.end(), own.begin(), own.end());
        return all;
    };
    const std::vector<std::string> text_keys =
        with({"pos", "height", "text", "rotation", "halign", "valign", "font", "bold", "italic"});
    std::vector<std::string> laser_keys = text_keys;
    for (const char* k : {"mode", "bridge", "bridges", "bridge_dir", "spacing", "bar"}) laser_keys.push_back(k);
    const std::vector<std::pair<const char*, std::vector<std::string>>> table = {
        {"Line", with({"p1", "p2"})},
        {"PointEnt", with({"pos"})},
        {"Circle", with({"center", "radius"})},
        {"Arc", with({"center", "radius", "start", "end"})},
        {"Ellipse", with({"center", "major", "ratio", "start", "end"})},
        {"Polyline", with({"vertices", "closed"})},
        {"Text", text_keys},
        {"LaserText", laser_keys},
    };
    for (const auto& [cls, keys] : table) {
        EntityPtr e = make_entity(cls);
        ASSERT_TRUE(e) << cls;
        e->id = 42;  // never part of the state
        const auto st = e->state_json();
        std::vector<std::string> got;
        for (const auto& item : st.items()) got.push_back(item.key());
        EXPECT_EQ(got, keys) << cls;
    }
}

TEST(EntityState, DefaultsInTheirJsonForm) {
    struct Case {
        const char* cls;
        const char* json;
    } cases[] = {
        {"PointEnt", R"({"layer":"0","color":null,"linetype":null,"pos":{"__t":[0.0,0.0]}})"},
        {"Circle", R"({"layer":"0","color":null,"linetype":null,"center":{"__t":[0.0,0.0]},"radius":1.0})"},
        {"Arc",
         R"({"layer":"0","color":null,"linetype":null,"center":{"__t":[0.0,0.0]},"radius":1.0,"start":0.0,"end":90.0})"},
        {"Ellipse",
         R"({"layer":"0","color":null,"linetype":null,"center":{"__t":[0.0,0.0]},"major":{"__t":[10.0,0.0]},"ratio":0.5,"start":0.0,"end":6.283185307179586})"},
        {"Polyline", R"({"layer":"0","color":null,"linetype":null,"vertices":[],"closed":false})"},
        {"Text",
         R"({"layer":"0","color":null,"linetype":null,"pos":{"__t":[0.0,0.0]},"height":3.5,"text":"","rotation":0.0,"halign":0,"valign":0,"font":"","bold":false,"italic":false})"},
        {"LaserText",
         R"({"layer":"0","color":null,"linetype":null,"pos":{"__t":[0.0,0.0]},"height":20.0,"text":"","rotation":0.0,"halign":0,"valign":0,"font":"Arial","bold":true,"italic":false,"mode":"stencil","bridge":0.0,"bridges":2,"bridge_dir":"auto","spacing":0.0,"bar":0.0})"},
    };
    for (const auto& c : cases) EXPECT_EQ(make_entity(c.cls)->state_json().dump(), c.json) << c.cls;
}

TEST(EntityState, FilledStatesSurviveTheirJsonForm) {
    auto lt = make<LaserText>();
    lt->layer = "NAPISY ż";
    lt->color = colors::from_rgb(200, 120, 40);
    lt->linetype = "CENTER";
    lt->pos = {1.5, -2.25};
    lt->text = "Ø20\nłąka";
    lt->rotation = 30;
    lt->halign = HAlign::Right;
    lt->valign = VAlign::Top;
    lt->italic = true;
    lt->mode = LaserMode::Outline;
    lt->bridge = 1.25;
    lt->bridges = 1;
    lt->bridge_dir = BridgeDir::Horizontal;
    lt->spacing = 12.5;
    lt->bar = 3;
    auto pl = make<Polyline>(std::vector<Vertex>{{0, 0, 0.5}, {1e-7, 3, -1}, {5, 5, 0}}, true);
    pl->color = 5;
    auto el = make<Ellipse>(Pt{1, 2}, Pt{0, 7}, 0.25, 1.0, 2.0);
    for (const EntityPtr& e : std::vector<EntityPtr>{lt, pl, el, make<Arc>(Pt{3, 4}, 2.5, 350, 10)}) {
        const auto st = e->state_json();
        EntityPtr back = make_entity(e->class_name());
        back->set_state_json(nlohmann::ordered_json::parse(st.dump()));
        EXPECT_EQ(back->state_json().dump(), st.dump()) << e->class_name();
        EXPECT_EQ(back->kind(), e->kind());
    }
    EXPECT_NE(lt->state_json().dump().find(R"("text":"Ø20\nłąka")"), std::string::npos);
}

// Every registered class with every state field away from its default: the
// state must come back key for key from JSON and through set_state. A field
// left out of its class's table drops out of the written state and fails
// here, and so does a registered class without a case.
TEST(EntityState, EveryFieldOfEveryRegisteredClassSurvivesJsonAndAssign) {
    const std::string base = R"("layer":"L ż","color":3,"linetype":"CENTER",)";
    // A laser text is bold by default, a text is not.
    auto text = [](const char* bold) {
        return std::string(R"("pos":{"__t":[1.5,-2.25]},"height":7.5,"text":"Ø20\nłąka","rotation":30.0,)") +
               R"("halign":2,"valign":3,"font":"Mono","bold":)" + bold + R"(,"italic":true)";
    };
    const std::map<std::string, std::string> full = {
        {"Line", R"("p1":{"__t":[1.0,2.0]},"p2":{"__t":[-3.0,4.5]})"},
        {"PointEnt", R"("pos":{"__t":[1.0,-2.0]})"},
        {"Circle", R"("center":{"__t":[1.0,2.0]},"radius":4.5)"},
        {"Arc", R"("center":{"__t":[1.0,2.0]},"radius":4.5,"start":350.0,"end":10.0)"},
        {"Ellipse",
         R"("center":{"__t":[1.0,2.0]},"major":{"__t":[0.0,7.0]},"ratio":0.25,"start":1.0,"end":2.0)"},
        {"Polyline", R"("vertices":[[0.0,0.0,0.5],[1e-07,3.0,-1.0]],"closed":true)"},
        {"Text", text("true")},
        {"LaserText", text("false") + R"(,"mode":"outline","bridge":1.25,"bridges":1,"bridge_dir":"h","spacing":12.5,"bar":3.0)"},
        {"Dimension",
         R"("kind":"angular","p1":{"__t":[1.0,2.0]},"p2":{"__t":[3.0,4.0]},"p3":{"__t":[5.0,6.0]},)"
         R"("loc":{"__t":[7.0,8.0]},"angle":15.0,"radius":2.5,"text":"<> x2","assoc":{"p1":[5,"c"],"p2":[6,"v3"]},)"
         R"("k":2.0,"kfix":2.5,"mark":"dot","tside":-1,"tol":"dev","tol_up":0.1,"tol_low":-0.2)"},
        {"Hatch",
         R"("loops":[[[0.0,0.0],[10.0,0.0],[10.0,5.0]]],"pattern":"ANSI37","scale":2.0,"angle":45.0,)"
         R"("base":[[45.0,{"__t":[0.0,0.0]},{"__t":[0.0,3.175]},[1.0,-0.5]]])"},
    };
    ASSERT_FALSE(entity_classes().empty());
    for (const EntityClass& c : entity_classes()) {
        const std::string cls(c.name);
        SCOPED_TRACE(cls);
        auto it = full.find(cls);
        ASSERT_NE(it, full.end()) << "a registered class without a full state here";
        const auto st = nlohmann::ordered_json::parse("{" + base + it->second + "}");
        EntityPtr e = make_entity(c.name);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->class_name(), c.name);
        const auto defaults = e->state_json();
        for (const auto& [key, v] : st.items()) EXPECT_NE(defaults.value(key, nlohmann::ordered_json()), v) << key;
        e->set_state_json(st);
        EXPECT_EQ(e->state_json().dump(), st.dump());  // every key, in table order
        EntityPtr back = make_entity(c.name);
        back->set_state_json(nlohmann::ordered_json::parse(e->state_json().dump()));
        EXPECT_EQ(back->state_json().dump(), st.dump());
        EntityPtr copied = make_entity(c.name);
        copied->set_state(*e);
        EXPECT_EQ(copied->state_json().dump(), st.dump());
        EXPECT_EQ(e->state()->state_json().dump(), st.dump());
    }
}

// Laser-text modes, bridge directions and text alignments are stored by
// their tables' keys and read back from them.
TEST(EntityState, LaserTextKindsAreStoredByTheirKeys) {
    for (const auto& m : LASER_MODES)
        for (const auto& d : BRIDGE_DIRS)
            for (const auto& h : HALIGNS)
                for (const auto& v : VALIGNS) {
                    LaserText t;
                    t.mode = m.value;
                    t.bridge_dir = d.value;
                    t.halign = h.value;
                    t.valign = v.value;
                    const auto st = t.state_json();
                    EXPECT_EQ(st["mode"].get<std::string>(), m.key);
                    EXPECT_EQ(st["bridge_dir"].get<std::string>(), d.key);
                    EXPECT_EQ(st["halign"].get<int>(), h.key);
                    EXPECT_EQ(st["valign"].get<int>(), v.key);
                    LaserText back;
                    back.set_state_json(st);
                    EXPECT_EQ(back.state_json(), st);
                }
}

// States have always been taken with any text or whole number there; a key
// the tables do not hold leaves the field as a missing key does. A value of
// the wrong type is refused.
TEST(EntityState, KeysTheTablesDoNotHoldLeaveTheirFields) {
    LaserText t;
    t.mode = LaserMode::Outline;
    t.bridge_dir = BridgeDir::Vertical;
    t.halign = HAlign::Center;
    t.valign = VAlign::Top;
    const auto before = t.state_json();
    t.set_state_json(nlohmann::ordered_json::parse(R"({"mode":"other","bridge_dir":"x","halign":5,"valign":-1})"));
    EXPECT_EQ(t.state_json(), before);
    t.set_state_json(nlohmann::ordered_json::parse(R"({"mode":"Stencil","bridge_dir":"V","halign":3,"valign":4})"));
    EXPECT_EQ(t.state_json(), before);
    for (const char* bad : {R"({"mode":1})", R"({"bridge_dir":null})", R"({"halign":"1"})", R"({"valign":[2]})"}) {
        EXPECT_THROW(t.set_state_json(nlohmann::ordered_json::parse(bad)), StateFormatError) << bad;
        EXPECT_EQ(t.state_json(), before) << bad;
    }
}

TEST(Text, BoxForEveryAlignmentCode) {
    // "AB" at height 10 without font services: 15 wide, 10 high. The
    // codes arrive as a stored state does.
    struct Case {
        int halign, valign;
        Box box;
    } cases[] = {
        {0, 0, {0, 0, 15, 10}},    {0, 1, {0, 0, 15, 10}},     // bottom sits on the baseline too
        {1, 0, {-7.5, 0, 7.5, 10}}, {2, 0, {-15, 0, 0, 10}},
        {0, 2, {0, -5, 15, 5}},    {0, 3, {0, -10, 15, 0}},
        {2, 3, {-15, -10, 0, 0}},  {7, 9, {0, 0, 15, 10}},     // unknown codes: left, baseline
        {-1, -1, {0, 0, 15, 10}},
    };
    for (const auto& c : cases) {
        Text t;
        t.text = "AB";
        t.height = 10;
        t.set_state_json(nlohmann::ordered_json{{"halign", c.halign}, {"valign", c.valign}});
        EXPECT_EQ(t.bbox(), c.box) << c.halign << "/" << c.valign;
        const Path& p = t.paths()->front();
        ASSERT_EQ(p.size(), 5u);
        EXPECT_EQ(p.front(), p.back());
    }
    Text three;
    three.text = "A\n\nBCDE";  // the empty middle line still counts
    three.height = 3;
    EXPECT_NEAR(three.bbox().ymax, 13, 1e-12);
    EXPECT_DOUBLE_EQ(three.bbox().xmax, 4 * 3 * 0.75);
    Text far;
    far.text = "AB";
    far.height = 10;
    EXPECT_DOUBLE_EQ(far.distance(20, 5), 5);  // outside: to the box outline
    EXPECT_DOUBLE_EQ(far.distance(7, 5), 0);
    EXPECT_EQ(far.snap_points().size(), 1u);
    EXPECT_EQ(far.snap_points()[0].kind, SnapKind::Ins);
    far.move_grip("whatever", {4, 4});
    EXPECT_EQ(far.pos, (Pt{4, 4}));
    EXPECT_EQ(far.bbox(), (Box{4, 4, 19, 14}));
}

TEST(Polyline, ClosingArcAndIgnoredLastBulge) {
    // Closed: the last vertex's bulge shapes the closing segment, and the path
    // ends exactly on the first vertex.
    Polyline closed({{0, 0, 0}, {10, 0, 0}, {10, 10, 1}}, true);
    const Path& p = closed.paths()->front();
    EXPECT_EQ(p.back(), p.front());
    EXPECT_EQ(p.size(), 1u + 1u + 1u + 60u);  // two straight steps, a half circle of 60 chords
    auto a2 = closed.ref_circle("a2");
    ASSERT_TRUE(a2);
    EXPECT_NEAR(a2->center.x, 5, 1e-12);
    EXPECT_NEAR(a2->center.y, 5, 1e-12);
    EXPECT_NEAR(closed.length(), 20 + std::sqrt(200.0) / 2 * std::numbers::pi, 1e-12);
    EXPECT_EQ(closed.segments().size(), 3u);
    // Open: the same vertices without the closing segment; the last bulge counts for nothing.
    Polyline open({{0, 0, 0}, {10, 0, 0}, {10, 10, 1}}, false);
    EXPECT_EQ(open.paths()->front().size(), 3u);
    EXPECT_DOUBLE_EQ(open.length(), 20);
    EXPECT_FALSE(open.ref_circle("a2"));
    EXPECT_EQ(ref_names(open), (std::vector<std::string>{"v0", "v1", "v2", "m0", "m1"}));
    // A repeated first vertex gives a zero-length closing segment and no m/c names for it.
    Polyline repeated({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 0, 0}}, true);
    EXPECT_EQ(ref_names(repeated), (std::vector<std::string>{"v0", "v1", "v2", "v3", "m0", "m1", "m2"}));
    EXPECT_DOUBLE_EQ(repeated.length(), 12);
    EXPECT_EQ(property_row(repeated, "Pole"), "6 mm²");
    // A short chord with a bulge counts as straight in the length.
    Polyline tiny({{0, 0, 1}, {1e-10, 0, 0}}, false);
    EXPECT_DOUBLE_EQ(tiny.length(), 1e-10);
}

TEST(Arc, RowsAndDistanceAcrossZero) {
    Arc a(Pt{0, 0}, 10, 350, 10);
    EXPECT_EQ(a.describe(), (std::vector<PropRow>{{"Promień", "R10"}, {"Kąt łuku", "20°"}, {"Długość", "3.49"}}));
    EXPECT_NEAR(a.distance(12, 0), 2, 1e-12);  // 0 degrees lies on the arc
    EXPECT_NEAR(a.distance(-12, 0),
                std::hypot(12 + 10 * std::cos(10 * std::numbers::pi / 180), 10 * std::sin(10 * std::numbers::pi / 180)),
                1e-12);
    expect_opt_pt(a.ref_point("s"), 10 * std::cos(-10 * std::numbers::pi / 180),
                  10 * std::sin(-10 * std::numbers::pi / 180));
    expect_opt_pt(a.ref_point("q-90"), 0, -10);
    auto c = a.ref_circle("circle");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->r, 10);
    EXPECT_FALSE(a.ref_circle("a0"));
    a.move_grip("c", {1, 2});
    EXPECT_EQ(a.center, (Pt{1, 2}));
    EXPECT_EQ(a.start, 350);
}

TEST(EntityState, RowsCarryClassIdAndState) {
    auto t = make<LaserText>();
    t->id = 12;
    t->text = "Ø";
    const auto r = sj::row(*t);
    EXPECT_EQ(r.dump(), std::string(R"({"cls":"LaserText","id":12,"st":)") + t->state_json().dump() + "}");
    EntityPtr back = sj::entity_from_row(nlohmann::ordered_json::parse(r.dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind(), Kind::LaserText);  // never a plain text
    EXPECT_EQ(back->id, -1);
    EXPECT_EQ(back->state_json(), t->state_json());
    // Unknown, missing or non-text classes give no entity; bad states throw.
    for (const char* none : {R"({"st":{}})", R"({"cls":"Spline"})", R"({"cls":3})", R"([1])", R"({"cls":"Entity"})"})
        EXPECT_FALSE(sj::entity_from_row(nlohmann::ordered_json::parse(none))) << none;
    for (const char* bad : {R"({"cls":"Line","st":[]})", R"({"cls":"Circle","st":{"radius":"big"}})"})
        EXPECT_THROW(sj::entity_from_row(nlohmann::ordered_json::parse(bad)), StateFormatError) << bad;
    auto l = sj::entity_from_row(nlohmann::ordered_json::parse(R"({"cls":"Line","id":4})"));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->state_json(), Line().state_json());  // no state: the class defaults
}

TEST(EntityState, AWrongValueIsAUserErrorNamingItsKey) {
    Circle c;
    try {
        c.set_state_json(nlohmann::ordered_json::parse(R"({"radius":"duży"})"));
        ADD_FAILURE() << "no error";
    } catch (const UserError& e) {
        EXPECT_STREQ(e.what(), "Nieprawidłowa wartość pola „radius” w danych obiektu.");
        const auto* s = dynamic_cast<const StateFormatError*>(&e);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->key, "radius");
    }
}
