#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/entities.h"
#include "core/linetypes.h"

using namespace vm;

namespace {
constexpr double kPi = 3.14159265358979323846;

std::vector<std::string> ref_names(const Entity& e) {
    std::vector<std::string> out;
    for (const auto& r : e.snap_refs()) out.push_back(r.ref);
    return out;
}

void expect_pt(std::optional<Pt> p, double x, double y, double tol = 1e-9) {
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, x, tol);
    EXPECT_NEAR(p->y, y, tol);
}

std::string row(const Entity& e, const std::string& label) {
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
    expect_pt(c.ref_point("bb:c,c"), 10, 10);
    expect_pt(c.ref_point("bb:r,t"), 15, 15);
    expect_pt(c.ref_point("bb:l,b"), 5, 5);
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
    for (const auto& c : cases) EXPECT_EQ(_fmt(c.v), c.text) << c.v;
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
    EXPECT_EQ(row(down, "Kąt"), "270°");
    Line right(Pt{0, 0}, Pt{1, 0});
    EXPECT_EQ(row(right, "Kąt"), "0°");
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
    EXPECT_NEAR(a.paths()->front().front().x, 2 * std::cos(30 * kPi / 180), 1e-12);
    EXPECT_EQ(row(a, "Kąt łuku"), "360°");
    auto names = ref_names(a);
    for (const char* q : {"q0", "q90", "q180", "q270"}) EXPECT_NE(std::find(names.begin(), names.end(), q), names.end());
    EXPECT_NEAR(a.distance(-3, 0), 1, 1e-12);  // never falls back to the end points
}

TEST(Arc, CrossingZeroListsOnlyQ0) {
    Arc a(Pt{0, 0}, 10, 350, 10);
    EXPECT_EQ(ref_names(a), (std::vector<std::string>{"s", "e", "mid", "c", "q0"}));
    expect_pt(a.ref_point("mid"), 10, 0);
    expect_pt(a.ref_point("q90"), 0, 10);
    expect_pt(a.ref_point("q45"), 10 * std::cos(kPi / 4), 10 * std::sin(kPi / 4));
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
    EXPECT_NEAR(a.grips()[1].p.x, 10 * std::cos(kPi / 4), 1e-12);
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
    e.end = kPi;
    EXPECT_EQ(e.paths()->front().size(), 65u);
    EXPECT_EQ(ref_names(e), (std::vector<std::string>{"c", "q0", "q1", "q2", "s", "e", "mid"}));
    expect_pt(e.ref_point("mid"), 0, 5);
    EXPECT_EQ(row(e, "Łuk elipsy"), "180°");
    Ellipse piece;
    piece.start = 0;
    piece.end = 0.01;
    EXPECT_EQ(piece.paths()->front().size(), 13u);  // at least 12 chords
}

TEST(Ellipse, NormalizeKeepsEveryPoint) {
    Ellipse e(Pt{0, 0}, Pt{10, 0}, 2, 0, kPi / 2);
    const Pt before = e.point_at(kPi / 4);
    e.normalize();
    EXPECT_NEAR(e.major.x, 0, 1e-12);
    EXPECT_NEAR(e.major.y, 20, 1e-12);
    EXPECT_DOUBLE_EQ(e.ratio, 0.5);
    EXPECT_NEAR(e.start, 3 * kPi / 2, 1e-12);
    EXPECT_NEAR(e.end, 0, 1e-12);
    const Pt after = e.point_at(e.start + kPi / 4);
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
    expect_pt(p.ref_point("m0"), 5, 0);
    expect_pt(p.ref_point("m1"), 15, 5);
    expect_pt(p.ref_point("c1"), 10, 5);
    auto a1 = p.ref_circle("a1");
    ASSERT_TRUE(a1);
    EXPECT_NEAR(a1->center.x, 10, 1e-12);
    EXPECT_NEAR(a1->center.y, 5, 1e-12);
    EXPECT_NEAR(a1->r, 5, 1e-12);
    EXPECT_FALSE(p.ref_circle("a0"));
    EXPECT_FALSE(p.ref_circle("a2"));
    EXPECT_NEAR(p.length(), 10 + 5 * kPi, 1e-12);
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
    EXPECT_EQ(row(Polyline({{0, 0, 0}, {3, 4, 0}}, false), "Zamknięta"), "nie");
}

TEST(Text, BoxWithoutMeasuringHook) {
    Text t;
    t.text = "AB";
    t.height = 10;
    EXPECT_DOUBLE_EQ(t._line_width("AB"), 15);
    EXPECT_EQ(t.bbox(), (Box{0, 0, 15, 10}));

    Text two;
    two.text = "A\nBCD";
    two.height = 3;
    two.valign = 3;
    const Box b = two.bbox();
    EXPECT_DOUBLE_EQ(b.xmax - b.xmin, 6.75);
    EXPECT_DOUBLE_EQ(b.ymin, -8);
    EXPECT_DOUBLE_EQ(b.ymax, 0);
}

TEST(Text, AlignmentRotationAndDistance) {
    Text t;
    t.text = "AB";
    t.height = 10;
    t.halign = 1;
    t.valign = 2;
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

TEST(Text, MeasureHookAndCodePoints) {
    Text t;
    t.text = "Ø20";
    t.height = 2;
    EXPECT_DOUBLE_EQ(t._line_width(t.text), 3 * 2 * 0.75);  // three characters, not four bytes
    Text::MEASURE = [](std::string_view line, std::string_view, bool, bool) -> std::optional<double> {
        return line.empty() ? std::nullopt : std::optional<double>(0.5);
    };
    EXPECT_DOUBLE_EQ(t._line_width(t.text), 1.0);
    EXPECT_DOUBLE_EQ(t._line_width(""), 0.0);
    Text::MEASURE = nullptr;
    Text long_text;
    long_text.text = std::string(30, 'a') + "ąęłóżźćńśĄ" + "tail";
    EXPECT_EQ(row(long_text, "Treść"), std::string(30, 'a') + "ąęłóżźćńśĄ");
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
    EXPECT_EQ(row(t, "Konturów"), "0");
    EXPECT_EQ(row(t, "Mostek"), "1.6 (auto)");
    EXPECT_EQ(row(t, "Rodzaj"), "Napis wycinany w blasze (mostki)");
    t.height = 5;
    EXPECT_DOUBLE_EQ(t.bridge_width(), 1);
    t.height = 100;
    EXPECT_DOUBLE_EQ(t.bridge_width(), 5);
    t.bridge = 2.5;
    EXPECT_DOUBLE_EQ(t.bridge_width(), 2.5);
    t.mode = "outline";
    EXPECT_EQ(row(t, "Mostek"), "<missing>");
    EXPECT_EQ(row(t, "Rodzaj"), "Litery jako detale (bez mostków)");
    t.mode = "other";
    EXPECT_EQ(row(t, "Rodzaj"), "other");
}

TEST(LaserText, ContoursFromTheBuildAndExplode) {
    LaserText::BUILD = [](const LaserText::Request& r) {
        auto c = std::make_shared<LaserText::Contours>();
        c->rings = {{{0, 0}, {10, 0}, {10, r.height}, {0, r.height}, {0, 0}}, {{1, 1}, {2, 1}}};
        c->islands_left = 1;
        return std::shared_ptr<const LaserText::Contours>(c);
    };
    LaserText t;
    t.text = "I";
    t.pos = {5, 5};
    t.rotation = 90;
    t.color = 3;
    t.layer = "NAPISY";
    t.linetype = "HIDDEN";
    auto rings = t.contours();
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_NEAR(rings[0][1].x, 5, 1e-12);  // (10, 0) turned by 90 degrees about pos
    EXPECT_NEAR(rings[0][1].y, 15, 1e-12);
    EXPECT_EQ(t.islands_left(), 1);
    EXPECT_EQ(row(t, "Konturów"), "2");
    auto polys = t.explode();
    ASSERT_EQ(polys.size(), 1u);  // the two-point ring is skipped
    EXPECT_TRUE(polys[0]->closed);
    EXPECT_EQ(polys[0]->vertices.size(), 4u);  // no repeated closing vertex
    EXPECT_EQ(polys[0]->color, 3);
    EXPECT_EQ(polys[0]->layer, "NAPISY");
    EXPECT_EQ(polys[0]->linetype, "HIDDEN");
    t.mode = "outline";
    EXPECT_EQ(t.islands_left(), 0);
    LaserText::BUILD = nullptr;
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
    EXPECT_EQ(t.halign, 2);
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
