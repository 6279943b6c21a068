// Similarity transforms: the three constructors, and rotation, scaling,
// mirroring and translation of every entity kind in place.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/model/dimension.h"
#include "core/model/hatch.h"
#include "core/model/transform.h"
#include "support/process.h"

using namespace vm;
using namespace vm::transform;
using nlohmann::json;

namespace {

void expect_xy(Pt p, double x, double y, double tol = 1e-12) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
}

// Every point of the original's flattened geometry, carried by xf, lies on
// the transformed entity: catches arcs and ellipses that run the wrong way.
void expect_follows(const Entity& before, const Entity& after, const Xf& xf, double tol = 1e-9) {
    std::size_t n = 0;
    for (const Path& p : *before.paths()) {
        for (const Pt& q : p) {
            const Pt m = xf.pt(q);
            EXPECT_LT(after.distance(m.x, m.y), tol) << m.x << " " << m.y;
            ++n;
        }
    }
    EXPECT_GT(n, 0u);
}

template <class T>
std::shared_ptr<T> copy_of(const T& e) {
    return std::static_pointer_cast<T>(e.clone());
}

// A kind the transform has no rule for.
class Odd : public Entity {
public:
    Pt where{1, 2};
    std::string_view class_name() const override { return "Odd"; }

protected:
    void _translate(double dx, double dy) override { where = where + Pt{dx, dy}; }
    EntityPtr _copy() const override { return std::make_shared<Odd>(*this); }
    void _assign(const Entity& s) override { where = static_cast<const Odd&>(s).where; }
    void _swap(Entity& s) override { std::swap(where, static_cast<Odd&>(s).where); }
};

std::vector<EntityPtr> one_of_each() {
    auto text = make<Text>();
    text->pos = {3, 4};
    text->text = "AB";
    text->rotation = 30;
    auto laser = make<LaserText>();
    laser->pos = {-2, 5};
    laser->text = "O";
    auto dim = make<Dimension>(DimKind::Linear);
    dim->p1 = {0, 0};
    dim->p2 = {30, 0};
    dim->loc = {15, 10};
    dim->angle = 30;
    return {make<Line>(Pt{1, 2}, Pt{4, 6}),
            make<PointEnt>(Pt{7, -1}),
            make<Circle>(Pt{2, 3}, 5.0),
            make<Arc>(Pt{1, 1}, 4.0, 20.0, 110.0),
            make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5, 0.5, 2.0),
            make<Polyline>(std::vector<Vertex>{{0, 0, 0.5}, {10, 0, 0}, {10, 10, -1}}, false),
            text,
            laser,
            make<Hatch>(Paths{{{0, 0}, {10, 0}, {10, 10}}}, "ANSI31", 1.5, 45.0),
            dim};
}

}  // namespace

TEST(Xf, Constructors) {
    const Xf r = rotation({0, 0}, 90);
    EXPECT_EQ(r.pt({1, 0}), (Pt{0, 1}));  // quarter turns are exact
    EXPECT_EQ(r.rot, 90.0);
    EXPECT_EQ(r.s, 1.0);
    EXPECT_FALSE(r.mirror);
    EXPECT_EQ(rotation({5, 5}, -90).rot, 270.0);
    EXPECT_EQ(rotation({0, 0}, 720 + 45).rot, 45.0);
    EXPECT_EQ(rotation({10, 5}, 90).pt({20, 5}), (Pt{10, 15}));
    EXPECT_EQ(rotation({10, 5}, 180).pt({20, 5}), (Pt{0, 5}));
    const Xf r30 = rotation({1, 1}, 30);
    expect_xy(r30.pt({1 + std::sqrt(3.0), 2}), 2, 1 + std::sqrt(3.0));  // 30° -> 60° about (1, 1)
    expect_xy(r30.vec({1, 0}), std::cos(std::numbers::pi / 6), 0.5);

    const Xf s = scaling({1, 1}, 2);
    EXPECT_EQ(s.pt({2, 2}), (Pt{3, 3}));
    EXPECT_EQ(s.vec({1, 1}), (Pt{2, 2}));
    EXPECT_EQ(s.s, 2.0);
    EXPECT_EQ(s.rot, 0.0);
    // A negative factor is a scaling and a half turn (callers refuse it, but
    // the result is still consistent).
    const Xf n = scaling({0, 0}, -2);
    EXPECT_EQ(n.s, 2.0);
    EXPECT_EQ(n.rot, 180.0);

    const Xf my = mirror({0, 0}, {0, 1});
    EXPECT_TRUE(my.mirror);
    EXPECT_EQ(my.phi, 90.0);
    EXPECT_EQ(my.pt({3, 4}), (Pt{-3, 4}));  // exact for a line parallel to an axis
    EXPECT_EQ(mirror({0, 2}, {5, 2}).pt({3, 5}), (Pt{3, -1}));
    EXPECT_EQ(mirror({7, 0}, {7, -3}).pt({10, 1}), (Pt{4, 1}));
    EXPECT_EQ(mirror({7, 0}, {7, -3}).phi, -90.0);
    const Xf md = mirror({1, 0}, {2, 1});  // y = x - 1
    expect_xy(md.pt({1, 0}), 1, 0);
    expect_xy(md.pt({0, 0}), 1, -1);
    EXPECT_NEAR(md.phi, 45.0, 1e-12);
    EXPECT_EQ(md.s, 1.0);
    EXPECT_EQ(md.rot, 0.0);

    // ang: a direction after the transform, in [0, 360).
    EXPECT_EQ(rotation({0, 0}, 90).ang(300), 30.0);
    EXPECT_EQ(my.ang(0), 180.0);
    EXPECT_EQ(my.ang(200), 340.0);
    EXPECT_EQ(mirror({0, 0}, {1, 0}).ang(90), 270.0);
    EXPECT_EQ(Xf{}, Xf{});
    EXPECT_NE(rotation({0, 0}, 10), Xf{});
}

TEST(Transform, TranslationXfMovesLikeTranslate) {
    Xf t;
    t.tx = 5;
    t.ty = -3;
    for (const EntityPtr& e : one_of_each()) {
        SCOPED_TRACE(std::string(e->class_name()));
        EntityPtr moved = e->clone();
        moved->translate(5, -3);
        EntityPtr applied = e->clone();
        apply(*applied, t);
        EXPECT_EQ(applied->state_json(), moved->state_json());
    }
}

TEST(Transform, EveryKindFollowsItsPoints) {
    const Xf xfs[] = {rotation({3, -2}, 37), rotation({0, 0}, 90), scaling({1, 2}, 2.5), mirror({0, 0}, {0, 1}),
                      mirror({1, 1}, {4, 3}), mirror({0, 5}, {1, 5})};
    for (const Xf& xf : xfs) {
        for (const EntityPtr& e : one_of_each()) {
            // Texts keep reading upright, so their boxes are not mirror images;
            // hatches and dimensions have no outline paths of their own here.
            const Kind k = e->kind();
            if (k == Kind::Text || k == Kind::LaserText || k == Kind::Hatch || k == Kind::Dimension) continue;
            if (k == Kind::PointEnt) continue;  // no paths; its point is checked below
            SCOPED_TRACE(std::string(e->class_name()) + (xf.mirror ? " mirror" : " rot/scale"));
            EntityPtr t = e->clone();
            const PathsPtr old_paths = t->paths();
            apply(*t, xf);
            EXPECT_NE(t->paths().get(), old_paths.get());  // invalidated
            expect_follows(*e, *t, xf);
            EXPECT_EQ(t->kind(), e->kind());
        }
    }
}

TEST(Transform, LinePointCircle) {
    Line l({1, 0}, {2, 0});
    apply(l, rotation({0, 0}, 90));
    EXPECT_EQ(l.p1, (Pt{0, 1}));
    EXPECT_EQ(l.p2, (Pt{0, 2}));
    apply(l, scaling({0, 1}, 3));
    EXPECT_EQ(l.p2, (Pt{0, 4}));
    apply(l, mirror({0, 0}, {1, 0}));
    EXPECT_EQ(l.p1, (Pt{0, -1}));
    EXPECT_EQ(l.p2, (Pt{0, -4}));

    PointEnt p({2, 3});
    apply(p, mirror({0, 0}, {0, 1}));
    EXPECT_EQ(p.pos, (Pt{-2, 3}));

    Circle c({10, 0}, 5);
    apply(c, scaling({0, 0}, 2));
    EXPECT_EQ(c.center, (Pt{20, 0}));
    EXPECT_EQ(c.radius, 10.0);
    apply(c, mirror({0, 0}, {0, 1}));
    EXPECT_EQ(c.center, (Pt{-20, 0}));
    EXPECT_EQ(c.radius, 10.0);
}

TEST(Transform, ArcsStayCounterClockwise) {
    Arc a({0, 0}, 10, 0, 90);
    apply(a, mirror({0, 0}, {0, 1}));
    EXPECT_EQ(a.start, 90.0);
    EXPECT_EQ(a.end, 180.0);

    Arc b({0, 0}, 10, 0, 90);
    apply(b, mirror({0, 0}, {1, 0}));
    EXPECT_EQ(b.start, 270.0);
    EXPECT_EQ(b.end, 0.0);

    Arc c({1, 1}, 2, 100, 200);
    apply(c, rotation({0, 0}, 300));
    EXPECT_NEAR(c.start, 40.0, 1e-12);
    EXPECT_NEAR(c.end, 140.0, 1e-12);
    expect_xy(c.center, std::cos(std::numbers::pi / 3) + std::sin(std::numbers::pi / 3),
              -std::sin(std::numbers::pi / 3) + std::cos(std::numbers::pi / 3));
    apply(c, scaling({0, 0}, 0.5));
    EXPECT_EQ(c.radius, 1.0);
    EXPECT_NEAR(c.start, 40.0, 1e-12);

    // A full circle given as equal angles stays full.
    Arc full({0, 0}, 3, 30, 30);
    apply(full, mirror({0, 0}, {0, 1}));
    EXPECT_EQ(full.start, full.end);
}

TEST(Transform, Ellipses) {
    Ellipse e({0, 0}, {10, 0}, 0.5, 0, std::numbers::pi / 2);
    apply(e, mirror({0, 0}, {1, 0}));
    EXPECT_EQ(e.major, (Pt{10, 0}));
    EXPECT_EQ(e.ratio, 0.5);
    EXPECT_DOUBLE_EQ(e.start, 3 * std::numbers::pi / 2);
    EXPECT_EQ(e.end, 0.0);
    EXPECT_FALSE(std::signbit(e.end));

    Ellipse full({5, 5}, {10, 0}, 0.3);
    apply(full, mirror({0, 0}, {0, 1}));
    EXPECT_EQ(full.center, (Pt{-5, 5}));
    EXPECT_EQ(full.major, (Pt{-10, 0}));
    EXPECT_EQ(full.start, 0.0);
    EXPECT_EQ(full.end, 2 * std::numbers::pi);
    EXPECT_TRUE(full.is_full());

    Ellipse r({0, 0}, {10, 0}, 0.5, 1.0, 2.0);
    apply(r, rotation({0, 0}, 90));
    EXPECT_EQ(r.major, (Pt{0, 10}));
    EXPECT_EQ(r.start, 1.0);
    EXPECT_EQ(r.end, 2.0);
    apply(r, scaling({0, 0}, 2));
    EXPECT_EQ(r.major, (Pt{0, 20}));
    EXPECT_EQ(r.ratio, 0.5);
}

TEST(Transform, PolylineBulgesFlipOnAMirror) {
    Polyline pl({{0, 0, 0.5}, {10, 0, -1}, {10, 10, 0}}, true);
    apply(pl, mirror({0, 0}, {0, 1}));
    ASSERT_EQ(pl.vertices.size(), 3u);
    EXPECT_EQ(pl.vertices[0], (Vertex{0, 0, -0.5}));
    EXPECT_EQ(pl.vertices[1], (Vertex{-10, 0, 1}));
    EXPECT_EQ(pl.vertices[2], (Vertex{-10, 10, 0}));
    EXPECT_FALSE(std::signbit(pl.vertices[2].bulge));  // a straight segment stays +0
    EXPECT_TRUE(pl.closed);

    apply(pl, rotation({0, 0}, 180));
    EXPECT_EQ(pl.vertices[0].bulge, -0.5);
    EXPECT_EQ(pl.vertices[1], (Vertex{10, 0, 1}));
    apply(pl, mirror({3, 3}, {4, 5}));
    EXPECT_EQ(pl.vertices[0].bulge, 0.5);
    EXPECT_EQ(pl.vertices[1].bulge, -1.0);
}

TEST(Transform, MirroredTextsStayReadable) {
    struct Case {
        double rotation;
        HAlign halign;
        Pt m1, m2;
        double want_rotation;
        HAlign want_halign;
    };
    const Case cases[] = {
        {0, HAlign::Left, {0, 0}, {0, 1}, 0, HAlign::Right},        // about the y axis: turned round, right-aligned
        {0, HAlign::Left, {0, 0}, {1, 0}, 0, HAlign::Left},         // about the x axis: still reads left to right
        {45, HAlign::Left, {0, 0}, {0, 1}, 315, HAlign::Right},     // d = 135
        {0, HAlign::Right, {0, 0}, {0, 1}, 0, HAlign::Left},
        {0, HAlign::Center, {0, 0}, {0, 1}, 0, HAlign::Center},     // centred stays centred
        {90, HAlign::Left, {0, 0}, {1, 0}, 90, HAlign::Right},      // d = 270, straight down, turns to 90
        {90, HAlign::Left, {0, 0}, {0, 1}, 90, HAlign::Left},       // d = 90 reads upwards already
        {30, HAlign::Left, {0, 0}, {1, 1}, 60, HAlign::Left},       // d = 60
        {10, HAlign::Center, {0, 0}, {0, 1}, 350, HAlign::Center},  // at any angle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        Text t;
        t.rotation = c.rotation;
        t.halign = c.halign;
        apply(t, mirror(c.m1, c.m2));
        EXPECT_NEAR(t.rotation, c.want_rotation, 1e-12);
        EXPECT_EQ(t.halign, c.want_halign);
        EXPECT_EQ(t.valign, VAlign::Baseline);
    }

    // The mirrored text covers the mirrored stretch of its baseline.
    Text t;
    t.pos = {5, 0};
    t.text = "AB";
    t.height = 10;  // 15 wide without a font
    apply(t, mirror({0, 0}, {0, 1}));
    EXPECT_EQ(t.pos, (Pt{-5, 0}));
    EXPECT_EQ(t.bbox(), (Box{-20, 0, -5, 10}));
}

TEST(Transform, TextsRotateAndScale) {
    Text t;
    t.rotation = 350;
    t.halign = HAlign::Right;
    t.valign = VAlign::Top;
    apply(t, rotation({0, 0}, 20));
    EXPECT_NEAR(t.rotation, 10.0, 1e-12);
    EXPECT_EQ(t.halign, HAlign::Right);
    apply(t, scaling({0, 0}, 2));
    EXPECT_EQ(t.height, 7.0);
    EXPECT_EQ(t.valign, VAlign::Top);

    LaserText lt;
    lt.bridge = 2.5;
    lt.bar = 1.5;
    lt.spacing = 10;
    lt.bridges = 1;
    apply(lt, scaling({0, 0}, 2));
    EXPECT_EQ(lt.kind(), Kind::LaserText);
    EXPECT_EQ(lt.height, 40.0);
    EXPECT_EQ(lt.bridge, 2.5);
    EXPECT_EQ(lt.bar, 1.5);
    EXPECT_EQ(lt.spacing, 10.0);
    EXPECT_EQ(lt.bridges, 1);
    apply(lt, mirror({0, 0}, {0, 1}));
    EXPECT_EQ(lt.halign, HAlign::Right);
    EXPECT_EQ(lt.mode, LaserMode::Stencil);
}

TEST(Transform, Hatches) {
    Hatch h({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, "ANSI31", 1.0, 45.0,
            hatch::Pattern{{0.0, {0, 0}, {0, 3}, {}}});
    const auto lines = h.hatch_lines();
    const auto base = h.base;
    apply(h, mirror({0, 0}, {0, 1}));
    EXPECT_EQ(h.angle, 45.0);  // the pattern keeps its look
    EXPECT_EQ(h.loops[0][1], (Pt{-10, 0}));
    EXPECT_EQ(h.bbox(), (Box{-10, 0, 0, 10}));
    EXPECT_EQ(h.base, base);
    EXPECT_NE(h.hatch_lines(), lines);  // the lines were dropped and rebuilt
    EXPECT_LE(h.hatch_lines()[0].a.x, 0.0);

    apply(h, rotation({0, 0}, 90));
    EXPECT_EQ(h.angle, 135.0);
    EXPECT_EQ(h.loops[0][1], (Pt{0, -10}));
    apply(h, rotation({0, 0}, 270));
    EXPECT_EQ(h.angle, 45.0);

    apply(h, scaling({0, 0}, 2));
    EXPECT_EQ(h.scale, 2.0);
    EXPECT_EQ(h.bbox(), (Box{-20, 0, 0, 20}));
    EXPECT_EQ(h.pattern, "ANSI31");

    // A scale of 0 draws as 1 and so scales as 1.
    Hatch z({{{0, 0}, {10, 0}, {10, 10}}}, "ANSI31", 0.0);
    apply(z, scaling({0, 0}, 3));
    EXPECT_EQ(z.scale, 3.0);

    // The lines of a rotated hatch are the rotated lines of the original.
    Hatch a({{{0, 0}, {40, 0}, {40, 20}, {0, 20}}}, "ANSI31");
    Hatch b({{{0, 0}, {40, 0}, {40, 20}, {0, 20}}}, "ANSI31");
    apply(b, rotation({0, 0}, 90));
    EXPECT_EQ(b.hatch_lines().size(), a.hatch_lines().size());
}

TEST(Transform, Dimensions) {
    Dimension lin(DimKind::Linear);
    lin.p1 = {0, 0};
    lin.p2 = {30, 40};
    lin.loc = {10, 50};
    lin.angle = 30;
    lin.assoc.set("p1", {1, "p1"});
    lin.assoc.set("p2", {2, "p2"});
    auto m = copy_of(lin);
    apply(*m, mirror({0, 0}, {0, 1}));
    EXPECT_EQ(m->angle, 150.0);
    EXPECT_EQ(m->p2, (Pt{-30, 40}));
    EXPECT_EQ(m->loc, (Pt{-10, 50}));
    EXPECT_EQ(m->assoc, lin.assoc);  // only angular dimensions swap their keys
    EXPECT_EQ(m->p1, (Pt{0, 0}));

    auto r = copy_of(lin);
    apply(*r, rotation({0, 0}, 180));
    EXPECT_NEAR(r->angle, 30.0, 1e-12);  // 210 mod 180
    EXPECT_EQ(r->p2, (Pt{-30, -40}));

    Dimension al(DimKind::Aligned);
    al.p2 = {30, 40};
    apply(al, rotation({5, 5}, 33));
    EXPECT_NEAR(al.measurement(), 50.0, 1e-9);

    Dimension rad(DimKind::Radius);
    rad.p1 = {1, 1};
    rad.radius = 5;
    rad.loc = {4, 5};
    const Paths lines_before = rad.primitives().lines;
    apply(rad, scaling({0, 0}, 2));
    EXPECT_EQ(rad.radius, 10.0);
    EXPECT_EQ(rad.p1, (Pt{2, 2}));
    EXPECT_EQ(rad.loc, (Pt{8, 10}));
    EXPECT_NE(rad.primitives().lines, lines_before);  // the drawing was rebuilt
    EXPECT_EQ(static_cast<const Entity&>(rad).kind(), Kind::Dimension);

    // A mirrored angular dimension swaps its legs and their bindings pairwise,
    // keeping the order of the keys, and still measures the same sector.
    Dimension ang(DimKind::Angular);
    ang.p3 = {0, 0};
    ang.p1 = {10, 0};
    ang.p2 = {0, 10};
    ang.loc = {20 * std::cos(std::numbers::pi / 4), 20 * std::sin(std::numbers::pi / 4)};
    ang.assoc.set("p1", {1, "p2"});
    ang.assoc.set("p1b", {1, "p1"});
    ang.assoc.set("p2", {2, "p2"});
    ang.assoc.set("p2b", {2, "p1"});
    ang.assoc.set("extra", {9, "c"});
    apply(ang, mirror({0, 0}, {0, 1}));
    EXPECT_EQ(ang.p1, (Pt{0, 10}));
    EXPECT_EQ(ang.p2, (Pt{-10, 0}));
    std::vector<std::pair<std::string, Binding>> items(ang.assoc.begin(), ang.assoc.end());
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].first, "p2");
    EXPECT_EQ(items[0].second, (Binding{1, "p2"}));
    EXPECT_EQ(items[1].first, "p2b");
    EXPECT_EQ(items[1].second, (Binding{1, "p1"}));
    EXPECT_EQ(items[2].first, "p1");
    EXPECT_EQ(items[2].second, (Binding{2, "p2"}));
    EXPECT_EQ(items[3].first, "p1b");
    EXPECT_EQ(items[4].first, "extra");
    EXPECT_NEAR(ang.measurement(), 90.0, 1e-9);
    const AngularArc arc = ang.angular_arc();
    EXPECT_NEAR(arc.start, 90.0, 1e-9);  // from the new first leg, counter-clockwise
}

TEST(Transform, UnknownKindIsRefusedUntouched) {
    Odd odd;
    odd.layer = "X";
    try {
        apply(odd, rotation({0, 0}, 90));
        FAIL() << "no error";
    } catch (const TransformError& e) {
        EXPECT_STREQ(e.what(), "Nieobsługiwany typ: Odd");
    }
    EXPECT_EQ(odd.where, (Pt{1, 2}));
    EXPECT_EQ(odd.layer, "X");
}

TEST(Transform, Probe) {
    using test::probe;
    using test::run;
    auto r = run(probe() + R"( transform '{"cls":"Arc","st":{"radius":10}}' mirror 0 0 0 1)");
    ASSERT_EQ(r.code, 0) << r.out;
    json j = json::parse(r.out);
    EXPECT_EQ(j["cls"], "Arc");
    EXPECT_EQ(j["xf"]["phi"], 90.0);
    EXPECT_TRUE(j["xf"]["mirror"].get<bool>());
    EXPECT_EQ(j["state"]["start"], 90.0);
    EXPECT_EQ(j["state"]["end"], 180.0);

    r = run(probe() + R"( transform '{"cls":"Hatch","st":{"loops":[[[0,0],[10,0],[10,10]]],"angle":45}}' rotate 0 0 90)");
    ASSERT_EQ(r.code, 0) << r.out;
    j = json::parse(r.out);
    EXPECT_EQ(j["state"]["angle"], 135.0);
    EXPECT_EQ(j["state"]["loops"][0][1], json({0.0, 10.0}));
    EXPECT_EQ(j["bbox"], json({-10.0, 0.0, 0.0, 10.0}));

    r = run(probe() + R"( transform '{"cls":"Circle","st":{"radius":2}}' scale 1 1 3)");
    ASSERT_EQ(r.code, 0) << r.out;
    j = json::parse(r.out);
    EXPECT_EQ(j["state"]["radius"], 6.0);
    EXPECT_EQ(j["state"]["center"], json({{"__t", {-2.0, -2.0}}}));

    r = run(probe() + R"( transform '{"cls":"Line","st":{}}' move 2 -3)");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(json::parse(r.out)["state"]["p2"], json({{"__t", {2.0, -3.0}}}));

    EXPECT_EQ(run(probe() + R"( transform '{"cls":"Line"}' spin 1 2 3 2>/dev/null)").code, 1);
    EXPECT_EQ(run(probe() + R"( transform '{"cls":"Line"}' rotate 1 2 2>/dev/null)").code, 1);
    EXPECT_EQ(run(probe() + R"( transform '{"cls":"Nope"}' rotate 1 2 3 2>/dev/null)").code, 2);
}
