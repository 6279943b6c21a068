// Offset of lines, circles, arcs, ellipses and polylines: exact corners and
// radii, the side rules, every refusal with its text, the message form, and
// the drawing untouched until the edit is applied as one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/hatch.h"
#include "core/modify/ellipse.h"
#include "engine/commands/edit_cmd.h"
#include "engine/modify/offset.h"
#include "engine/undo_stack.h"
#include "support/docdump.h"
#include "support/edit_error.h"
#include "support/offset_checks.h"

using namespace vm;
using namespace vm::modify;

namespace {
constexpr double PI = std::numbers::pi;

EntityPtr poly(std::vector<Vertex> v, bool closed) { return make<Polyline>(std::move(v), closed); }

const Polyline& as_poly(const EntityPtr& e) { return static_cast<const Polyline&>(*e); }

using vm::test::error_of;

void expect_vertices(const Polyline& p, const std::vector<Vertex>& want, double tol = 1e-9) {
    ASSERT_EQ(p.vertices.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(p.vertices[i].x, want[i].x, tol) << i;
        EXPECT_NEAR(p.vertices[i].y, want[i].y, tol) << i;
        EXPECT_NEAR(p.vertices[i].bulge, want[i].bulge, tol) << i;
    }
}

EntityPtr rectangle() { return poly({{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}}, true); }

// A 100 x 50 rectangle with corner arcs of radius r (tangent throughout).
EntityPtr rounded(double r) {
    const double b = std::tan(PI / 8);
    return poly({{r, 0, 0},
                 {100 - r, 0, b},
                 {100, r, 0},
                 {100, 50 - r, b},
                 {100 - r, 50, 0},
                 {r, 50, b},
                 {0, 50 - r, 0},
                 {0, r, b}},
                true);
}

}  // namespace

TEST(Offset, RectangleOutwardInwardAndTooFar) {
    Document doc;
    const int id = doc.add(rectangle());
    const auto before = test::doc_dump(doc);

    Edit ed = offset(doc, id, 5, {-10, -10});
    EXPECT_EQ(test::doc_dump(doc), before);
    EXPECT_EQ(ed.msg, "Odsunięto o 5");
    EXPECT_TRUE(ed.changes.empty());
    EXPECT_TRUE(ed.removes.empty());
    ASSERT_EQ(ed.adds.size(), 1u);
    ASSERT_EQ(ed.adds[0]->kind(), Kind::Polyline);
    EXPECT_TRUE(as_poly(ed.adds[0]).closed);
    // Sharp corners: four vertices, no bulge, 110 x 60.
    expect_vertices(as_poly(ed.adds[0]), {{-5, -5, 0}, {105, -5, 0}, {105, 55, 0}, {-5, 55, 0}});

    ed = offset(doc, id, 5, {50, 25});
    expect_vertices(as_poly(ed.adds[0]), {{5, 5, 0}, {95, 5, 0}, {95, 45, 0}, {5, 45, 0}});

    // The short sides come out reversed and nothing inside lies 30 from
    // every side: the exact offset's error is the one reported.
    EXPECT_EQ(error_of([&] { offset(doc, id, 30, {50, 25}); }), "Odsunięcie za duże — część konturu zanika.");
    EXPECT_EQ(error_of([&] { offset(doc, id, 25, {50, 25}); }), "Odsunięcie za duże — część konturu zanika.");
}

TEST(Offset, DirectOffsetsFollowTheSidePoint) {
    const auto line = make<Line>(Pt{0, 0}, Pt{10, 0});
    struct LineCase {
        Pt side;
        double y;
    };
    // Left of the direction, right of it, and exactly on the line (left).
    for (const LineCase& c : {LineCase{{5, 3}, 2.0}, LineCase{{5, -3}, -2.0}, LineCase{{20, 0}, 2.0}}) {
        const EntityPtr e = offset_entity(*line, 2, c.side);
        ASSERT_EQ(e->kind(), Kind::Line);
        const auto& l = static_cast<const Line&>(*e);
        EXPECT_EQ(l.p1.x, 0.0);
        EXPECT_EQ(l.p2.x, 10.0);
        EXPECT_EQ(l.p1.y, c.y);
        EXPECT_EQ(l.p2.y, c.y);
    }

    const auto circle = make<Circle>(Pt{5, 5}, 10.0);
    struct RoundCase {
        Pt side;
        double r;
    };
    // Outside grows; inside, on the circle and at the centre shrink.
    for (const RoundCase& c :
         {RoundCase{{30, 5}, 13.0}, RoundCase{{6, 5}, 7.0}, RoundCase{{15, 5}, 7.0}, RoundCase{{5, 5}, 7.0}}) {
        const EntityPtr e = offset_entity(*circle, 3, c.side);
        ASSERT_EQ(e->kind(), Kind::Circle);
        EXPECT_EQ(static_cast<const Circle&>(*e).radius, c.r);
        EXPECT_EQ(static_cast<const Circle&>(*e).center, (Pt{5, 5}));
    }

    // An arc over 0°..90°: a side point inside its circle but beyond its
    // span still shrinks it; angles stay.
    const auto arc = make<Arc>(Pt{0, 0}, 10.0, 0.0, 90.0);
    for (const RoundCase& c : {RoundCase{{-5, -5}, 8.0}, RoundCase{{20, 20}, 12.0}, RoundCase{{3, 3}, 8.0}}) {
        const EntityPtr e = offset_entity(*arc, 2, c.side);
        ASSERT_EQ(e->kind(), Kind::Arc);
        const auto& a = static_cast<const Arc&>(*e);
        EXPECT_EQ(a.radius, c.r);
        EXPECT_EQ(a.start, 0.0);
        EXPECT_EQ(a.end, 90.0);
    }
}

TEST(Offset, Refusals) {
    Document doc;
    auto text = make<Text>();
    text->text = "A";
    const int t = doc.add(text);
    auto dim = make<Dimension>(DimKind::Aligned);
    dim->p1 = {0, 0};
    dim->p2 = {10, 0};
    dim->loc = {5, 5};
    const int dm = doc.add(dim);
    auto hatch = make<Hatch>();
    const int h = doc.add(hatch);
    const int pt = doc.add(make<PointEnt>(Pt{1, 1}));
    const int zero_line = doc.add(make<Line>(Pt{3, 3}, Pt{3, 3}));
    const int line = doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    const int circle = doc.add(make<Circle>(Pt{0, 0}, 2.0));
    const int arc = doc.add(make<Arc>(Pt{0, 0}, 2.0, 0.0, 90.0));
    const int empty = doc.add(poly({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, true));
    const int single_arc = doc.add(poly({{2, 0, 1}, {-2, 0, 0}}, false));
    const int slot = doc.add(poly({{0, 0, 0}, {20, 0, 1}, {20, 10, 0}, {0, 10, 1}}, true));
    const double inf = std::numeric_limits<double>::infinity();
    const int broken_poly = doc.add(poly({{0, 0, 0}, {inf, 0, 0}, {5, 5, 0}}, true));
    const int broken_circle = doc.add(make<Circle>(Pt{std::nan(""), 0}, 2.0));
    struct Case {
        int id;
        double d;
        Pt side;
        std::string msg;
    };
    const std::vector<Case> cases = {
        {999, 1, {0, 0}, "Wskaż linię, łuk, okrąg albo polilinię."},
        {t, 1, {0, 0}, "Wskaż linię, łuk, okrąg albo polilinię."},
        {dm, 1, {0, 0}, "Wskaż linię, łuk, okrąg albo polilinię."},
        {h, 1, {0, 0}, "Wskaż linię, łuk, okrąg albo polilinię."},
        {pt, 1, {0, 0}, "Tego obiektu nie da się odsunąć."},
        {pt, 0, {0, 0}, "Odległość musi być dodatnia."},  // the distance is looked at first
        {zero_line, 1, {5, 5}, "Tego obiektu nie da się odsunąć."},
        {line, 0, {5, 5}, "Odległość musi być dodatnia."},
        {line, -1, {5, 5}, "Odległość musi być dodatnia."},
        {line, std::nan(""), {5, 5}, "Odległość musi być dodatnia."},
        {line, std::numeric_limits<double>::infinity(), {5, 5}, "Odległość musi być dodatnia."},
        {empty, 1, {0, 0}, "Pusta polilinia."},
        {empty, -1, {0, 0}, "Odległość musi być dodatnia."},
        {circle, 2, {0, 1}, "Odsunięcie do środka większe niż promień."},
        {arc, 3, {1, 1}, "Odsunięcie do środka większe niż promień."},
        {single_arc, 5, {0, 1}, "Odsunięcie większe niż promień łuku — łuk zanika."},
        // The two sides must meet across the vanished half circles and
        // cannot; nothing inside lies 6 from the outline.
        {slot, 6, {10, 5}, "Odsunięcie za duże — kontur zanika."},
        // Numbers a damaged file may bring are not spread further.
        {broken_poly, 1, {1, 1}, "Tego obiektu nie da się odsunąć."},
        {broken_circle, 1, {1, 1}, "Tego obiektu nie da się odsunąć."},
    };
    const std::string before = test::doc_dump(doc).dump();  // as text: NaN is not equal to itself
    for (const Case& c : cases) {
        EXPECT_EQ(error_of([&] { offset(doc, c.id, c.d, c.side); }), c.msg) << c.id << " " << c.d;
        // The preview fails the same way for the kinds it is asked about.
        if (const Entity* e = doc.entities.get(c.id); e && c.msg != std::string(PICK_MSG)) {
            EXPECT_EQ(error_of([&] { offset_entity(*e, c.d, c.side); }), c.msg) << c.id;
        }
    }
    EXPECT_EQ(test::doc_dump(doc).dump(), before);
}

TEST(Offset, ExactOffsetRefusals) {
    const std::vector<Seg> rect = segs_of(*rectangle());
    // Right side a shallow outward arc: inward by 30 its mitres pass each
    // other, so the arc would run the long way round.
    const std::vector<Seg> arc_side = segs_of(*poly({{0, 0, 0}, {100, 0, 0.1}, {100, 50, 0}, {0, 50, 0}}, true));
    const std::vector<Seg> circle2 = segs_of(*poly({{-3, 0, 1}, {3, 0, 1}}, true));
    const std::vector<Seg> end_arc = {Seg::line({-10, 0}, {0, 0}), Seg::arc({0, 1}, 1, -PI / 2, PI / 2)};
    struct Case {
        std::vector<Seg> segs;
        double off;
        bool closed;
        std::string msg;
    };
    const std::vector<Case> cases = {
        {{Seg::arc({0, 0}, 2, 0, PI)}, 3, false, "Odsunięcie większe niż promień łuku — łuk zanika."},
        {circle2, 4, true, "Odsunięcie za duże — kontur zanika."},
        {end_arc, 2, false, "Odsunięcie za duże — łuk na końcu konturu zanika."},
        {rect, 30, true, "Odsunięcie za duże — część konturu zanika."},
        {arc_side, 30, true, "Odsunięcie za duże — łuk konturu zanika."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of([&] { offset_exact(c.segs, c.off, std::fabs(c.off), c.closed); }), c.msg) << c.msg;
}

TEST(Offset, CornerArcsVanishIntoMitresAndSurviveOutward) {
    const EntityPtr src = rounded(3);
    const std::vector<Seg> segs = segs_of(*src);
    // Inward by 5 the corner arcs vanish and the sides meet in mitres.
    EntityPtr in = offset_entity(*src, 5, {50, 25});
    expect_vertices(as_poly(in), {{5, 5, 0}, {95, 5, 0}, {95, 45, 0}, {5, 45, 0}});
    // Outward every corner keeps its bulge with radius 3 + 5, centre kept,
    // and every point lies exactly 5 from the source.
    EntityPtr out = offset_entity(*src, 5, {-20, -20});
    const std::vector<Seg> arcs = test::arcs_of(*out);
    ASSERT_EQ(arcs.size(), 4u);
    for (const Seg& a : arcs) {
        EXPECT_NEAR(a.r, 8.0, 1e-12);
        EXPECT_NEAR(a.sw, PI / 2, 1e-12);
    }
    EXPECT_LT(test::worst_deviation(*out, segs, 5), 1e-6);
    // Inward by 2 the corners stay arcs of radius 1.
    in = offset_entity(*src, 2, {50, 25});
    for (const Seg& a : test::arcs_of(*in)) EXPECT_NEAR(a.r, 1.0, 1e-12);
    EXPECT_EQ(test::arcs_of(*in).size(), 4u);
    EXPECT_LT(test::worst_deviation(*in, segs, 2), 1e-6);
}

TEST(Offset, TangentContoursKeepTheirArcsAtExactDistance) {
    // Closed and open chains whose pieces meet tangentially: an exact offset
    // is a parallel curve, each arc with radius r ± d around the same centre.
    const std::vector<std::pair<EntityPtr, Pt>> shapes = {
        {poly({{0, 0, 0}, {20, 0, 1}, {20, 10, 0}, {0, 10, 1}}, true), {10, 5}},    // slot, inward
        {poly({{0, 0, 0}, {20, 0, 1}, {20, 10, 0}, {0, 10, 1}}, true), {-30, 5}},   // slot, outward
        {poly({{-5, 0, 1}, {5, 0, 1}}, true), {0, 1}},                              // circle of two halves
        {poly({{0, 0, 1}, {10, 0, -1}, {20, 0, 1}, {30, 0, 0}}, false), {5, -10}},  // S-curve of halves
        {poly({{0, 0, 0}, {10, 0, std::tan(PI / 8)}, {20, 10, 0}, {20, 30, 0}}, false), {30, 0}},
        {rounded(10), {50, 25}},
    };
    for (const double d : {0.5, 2.0, 4.0}) {
        for (const auto& [src, side] : shapes) {
            const std::vector<Seg> segs = segs_of(*src);
            const OffsetResult r = offset_entities(*src, d, side);
            ASSERT_EQ(r.ents.size(), 1u);
            EXPECT_EQ(r.note, "");
            EXPECT_LT(test::worst_deviation(*r.ents[0], segs, d), 1e-6) << d;
            // Bulges survive: as many arcs as the source, same centres and
            // sweeps, radii changed by d.
            const std::vector<Seg> a0 = test::arcs_of(*src), a1 = test::arcs_of(*r.ents[0]);
            ASSERT_EQ(a0.size(), a1.size());
            for (std::size_t i = 0; i < a0.size(); ++i) {
                EXPECT_LT(geom::dist(a0[i].c, a1[i].c), 1e-9);
                EXPECT_NEAR(a0[i].sw, a1[i].sw, 1e-9);
                EXPECT_NEAR(std::fabs(a0[i].r - a1[i].r), d, 1e-9);
            }
        }
    }
}

TEST(Offset, SharpSpikeGetsAnArcInsteadOfAFarMitre) {
    // An open spike of 2° at (100, 0), offset by 1 on its outer side: the
    // mitre point would lie about 57 from the tip, so the corner is an arc
    // of radius 1 around the tip.
    const double h = 100 * std::tan(2 * PI / 180);
    const EntityPtr src = poly({{0, 0, 0}, {100, 0, 0}, {0, h, 0}}, false);
    const EntityPtr out = offset_entity(*src, 1, {50, -5});
    const std::vector<Seg> segs = segs_of(*out);
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_FALSE(segs[0].is_arc());
    ASSERT_TRUE(segs[1].is_arc());
    EXPECT_FALSE(segs[2].is_arc());
    EXPECT_LT(geom::dist(segs[1].c, {100, 0}), 1e-12);
    EXPECT_NEAR(segs[1].r, 1.0, 1e-12);
    EXPECT_LT(test::worst_deviation(*out, segs_of(*src), 1), 1e-6);

    // A right angle is mitred: the corner stays sharp, no arc.
    const EntityPtr l = poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
    expect_vertices(as_poly(offset_entity(*l, 1, {20, -5})), {{0, -1, 0}, {11, -1, 0}, {11, 10, 0}});
}

TEST(Offset, SinglePiecePolylinesGiveALineOrAnArc) {
    EntityPtr e = offset_entity(*poly({{0, 0, 0}, {10, 0, 0}}, false), 2, {5, 5});
    ASSERT_EQ(e->kind(), Kind::Line);
    EXPECT_EQ(static_cast<const Line&>(*e).p1, (Pt{0, 2}));
    // A clockwise half circle from (0, 0) to (10, 0) above the chord comes
    // back as a counter-clockwise Arc of radius 5 + 2.
    e = offset_entity(*poly({{0, 0, -1}, {10, 0, 0}}, false), 2, {5, 20});
    ASSERT_EQ(e->kind(), Kind::Arc);
    const auto& a = static_cast<const Arc&>(*e);
    EXPECT_NEAR(a.radius, 7.0, 1e-12);
    EXPECT_NEAR(a.start, 0.0, 1e-9);
    EXPECT_NEAR(a.end, 180.0, 1e-9);
}

TEST(Offset, EllipseBecomesArcsWithinTheFittingTolerance) {
    const auto ell = make<Ellipse>(Pt{3, -2}, Pt{20 * std::cos(0.3), 20 * std::sin(0.3)}, 0.5);
    ell->layer = "E";
    for (const auto& [d, side] : std::vector<std::pair<double, Pt>>{{3, {40, 40}}, {4.9, {3, -2}}, {0.5, {3.1, -2}}}) {
        const EntityPtr out = offset_entity(*ell, d, side);
        ASSERT_EQ(out->kind(), Kind::Polyline);
        EXPECT_TRUE(as_poly(out).closed);
        EXPECT_EQ(out->layer, "E");
        EXPECT_FALSE(test::arcs_of(*out).empty());
        for (const Pt& p : test::offset_samples(*out)) EXPECT_NEAR(test::ellipse_distance(*ell, p), d, ELL_TOL) << d;
    }
    // The smallest radius of curvature of semi-axes 20 and 10 is 5.
    EXPECT_EQ(error_of([&] {
                  offset_entity(*ell, 5, {3, -2});
              }),
              "Odsunięcie do środka musi być mniejsze niż najmniejszy promień krzywizny elipsy (5,00 mm).");
    EXPECT_EQ(error_of([&] {
                  offset_entity(*ell, 7, {3, -2});
              }),
              "Odsunięcie do środka musi być mniejsze niż najmniejszy promień krzywizny elipsy (5,00 mm).");
    // An elliptical arc gives an open polyline from the offset of its start
    // to the offset of its end.
    const auto part = make<Ellipse>(Pt{0, 0}, Pt{20, 0}, 0.5, 0.0, PI / 2);
    const EntityPtr out = offset_entity(*part, 2, {30, 30});
    ASSERT_EQ(out->kind(), Kind::Polyline);
    const Polyline& pl = as_poly(out);
    EXPECT_FALSE(pl.closed);
    EXPECT_NEAR(pl.vertices.front().x, 22, 1e-12);
    EXPECT_NEAR(pl.vertices.front().y, 0, 1e-12);
    EXPECT_NEAR(pl.vertices.back().x, 0, 1e-12);
    EXPECT_NEAR(pl.vertices.back().y, 12, 1e-12);
    for (const Pt& p : test::offset_samples(*out)) EXPECT_NEAR(test::ellipse_distance(*part, p), 2, ELL_TOL);
    // Without extent an ellipse has no normal.
    EXPECT_EQ(error_of([&] {
                  offset_entity(*make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.0), 1, {5, 5});
              }),
              "Tego obiektu nie da się odsunąć.");
}

TEST(Offset, MessageForm) {
    const auto ents = [](std::size_t n) {
        std::vector<EntityPtr> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(make<Line>(Pt{0, 0}, Pt{1, 0}));
        return v;
    };
    struct Case {
        double d;
        std::size_t n;
        std::string note;
        std::string msg;
    };
    const std::vector<Case> cases = {
        {10, 1, "", "Odsunięto o 10"},
        {2.5, 1, "", "Odsunięto o 2,5"},
        {1.0 / 3.0, 1, "", "Odsunięto o 0,333333"},
        {0.0001, 1, "", "Odsunięto o 0,0001"},
        {0.00005, 1, "", "Odsunięto o 5e-05"},
        {999999, 1, "", "Odsunięto o 999999"},
        {1234567, 1, "", "Odsunięto o 1,23457e+06"},
        {2.5, 1, "ciasne miejsca przycięte", "Odsunięto o 2,5 — ciasne miejsca przycięte"},
        {2.5, 3, "ciasne miejsca przycięte", "Odsunięto o 2,5 — ciasne miejsca przycięte (3 kontury)"},
    };
    for (const Case& c : cases) EXPECT_EQ(offset_message(c.d, {ents(c.n), c.note}), c.msg);
}

TEST(Offset, NewEntitiesCarryTheSourceAttributes) {
    std::vector<EntityPtr> sources = {make<Line>(Pt{0, 0}, Pt{10, 0}), make<Circle>(Pt{0, 0}, 5.0),
                                      make<Arc>(Pt{0, 0}, 5.0, 10.0, 80.0), rectangle(),
                                      make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5)};
    for (EntityPtr& s : sources) {
        s->layer = "CIĘCIE";
        s->color = 3;
        s->linetype = "DASHED";
        const EntityPtr o = offset_entity(*s, 1, {-50, -50});
        EXPECT_EQ(o->layer, "CIĘCIE");
        EXPECT_EQ(o->color, colors::Color(3));
        EXPECT_EQ(o->linetype, std::optional<std::string>("DASHED"));
    }
}

TEST(Offset, SetEndAndStart) {
    // A counter-clockwise quarter from 0°: its end moved to 180° sweeps a
    // half; to its own start, a full turn; a clockwise one measures the
    // other way.
    const Seg ccw = Seg::arc({0, 0}, 2, 0, PI / 2);
    EXPECT_NEAR(set_end(ccw, {-5, 0}).sw, PI, 1e-12);
    EXPECT_NEAR(set_end(ccw, {5, 0}).sw, 2 * PI, 1e-12);
    EXPECT_NEAR(set_end(ccw, {0, -1}).sw, 1.5 * PI, 1e-12);
    const Seg cw = Seg::arc({0, 0}, 2, 0, -PI / 2);
    EXPECT_NEAR(set_end(cw, {0, 1}).sw, -1.5 * PI, 1e-12);
    const Seg s = set_start(ccw, {0, -3});
    EXPECT_NEAR(s.a0, -PI / 2, 1e-12);
    EXPECT_NEAR(s.sw, PI, 1e-12);
    EXPECT_LT(geom::dist(s.end(), ccw.end()), 1e-12);
    EXPECT_EQ(set_end(Seg::line({0, 0}, {1, 0}), {3, 4}).b, (Pt{3, 4}));
    EXPECT_EQ(set_start(Seg::line({0, 0}, {1, 0}), {3, 4}).a, (Pt{3, 4}));
}

TEST(Offset, SelfIntersection) {
    struct Case {
        std::vector<Seg> segs;
        bool closed;
        bool crosses;
    };
    const Seg a = Seg::line({0, 0}, {10, 0}), b = Seg::line({10, 0}, {10, 10}), c = Seg::line({10, 10}, {0, 10}),
              dd = Seg::line({0, 10}, {0, 0});
    const std::vector<Case> cases = {
        {{a, b, c, dd}, true, false},                         // square: neighbours meet at corners
        {{a, Seg::line({10, 0}, {5, -5})}, false, false},     // two pieces never cross
        {{a, b, Seg::line({10, 10}, {5, -5})}, false, true},  // the third crosses the first
        {{a, b, c, Seg::line({0, 10}, {5, -1}), Seg::line({5, -1}, {0, 0})}, true, true},
        {{a, b, Seg::line({10, 10}, {0, 0})}, true, false},  // closing pair meets at (0, 0)
        {{a, Seg::arc({10, 5}, 5, -PI / 2, PI), Seg::line({10, 10}, {0, 10})}, false, false},
        {{a, Seg::arc({10, 5}, 5, -PI / 2, PI), Seg::line({10, 10}, {12, -3})}, false, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(self_intersects(cases[i].segs, cases[i].closed), cases[i].crosses) << i;
}

TEST(Offset, AppliedAsOneUndoStep) {
    Document doc;
    const int id = doc.add(rounded(3));
    doc.add(make<Line>(Pt{0, -20}, Pt{100, -20}));
    const auto before = test::doc_dump(doc);
    UndoStack stack;
    stack.push(std::make_unique<EditCmd>(doc, offset(doc, id, 2, {50, 25}), "Odsuń"));
    EXPECT_EQ(doc.entities.size(), 3u);
    const auto after = test::doc_dump(doc);
    stack.undo();
    EXPECT_EQ(test::doc_dump(doc), before);
    stack.redo();
    EXPECT_EQ(test::doc_dump(doc), after);
}
