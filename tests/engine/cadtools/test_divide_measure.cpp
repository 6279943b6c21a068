// Divide (points and cut) and measure: positions along lines, circles and
// polylines, the direction of measuring, every limit and message; and the
// chain view they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/model/document.h"
#include "core/modify/entity_segs.h"
#include "engine/cadtools/chain.h"
#include "engine/cadtools/divide.h"
#include "engine/cadtools/measure.h"
#include "support/docdump.h"
#include "support/edit_error.h"

using namespace vm;
using namespace vm::cadtools;

namespace {
constexpr double PI = std::numbers::pi;

using vm::test::error_of;

// A failed size check returns from this helper only, which keeps the loop from indexing past the
// shorter list. The caller's test runs on.
void expect_pts(const std::vector<Pt>& got, const std::vector<Pt>& want, double tol = 1e-9) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << i;
    }
}

// Members are initialised in the order they are declared, so doc must stay first: the ids below
// come from adding to it. The lengths used throughout are 100 for the line, 62.832 for the circle
// and 120 for the rectangle.
struct Drawing {
    Document doc;
    int line = doc.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    int circle = doc.add(make<Circle>(Pt{0, 0}, 10.0));
    int rect = doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 0}}, true));
    const Entity* get(int id) const { return doc.entities.get(id); }
};
}  // namespace

// An open object gets n - 1 points because its ends are not marked. A closed one gets n, the first
// of them at its start.
TEST(Divide, PointsOnOpenAndClosedObjects) {
    Drawing d;
    EntityPtr l = d.doc.entities.get_ptr(d.line);
    // The changes go through the pointer into the drawing's own line, so they have to come before
    // the dump that serves as the reference.
    l->layer = "K";
    l->color = 5;
    const auto before = test::doc_dump(d.doc);
    const Edit ed = divide(d.doc, d.line, 4);
    EXPECT_EQ(test::doc_dump(d.doc), before);
    EXPECT_EQ(ed.msg, "Podzielono na 4 równych części — wstawiono 3 pkt (DXF POINT)");
    EXPECT_TRUE(ed.removes.empty());
    ASSERT_EQ(ed.adds.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(ed.adds[i]->kind(), Kind::PointEnt);
        EXPECT_EQ(static_cast<const PointEnt&>(*ed.adds[i]).pos, (Pt{25.0 * (i + 1), 0}));
        EXPECT_EQ(ed.adds[i]->layer, "K");
        // The line has colour 5, so an empty colour shows that the points take its layer but not
        // its colour.
        EXPECT_FALSE(ed.adds[i]->color.has_value());
    }
    expect_pts(divide_points(d.get(d.circle), 4), {{10, 0}, {0, 10}, {-10, 0}, {0, -10}});
    // One part is 120 / 3 = 40. The third point is at 80: 40 along the bottom and 20 up the right
    // side use 60, and the last 20 run back along the top from (40, 20) to (20, 20).
    expect_pts(divide_points(d.get(d.rect), 3), {{0, 0}, {40, 0}, {20, 20}});
    EXPECT_EQ(divide(d.doc, d.circle, 4).msg, "Podzielono na 4 równych części — wstawiono 4 pkt (DXF POINT)");
    // A full ellipse is closed too; its points lie on its outline.
    const int el = d.doc.add(make<Ellipse>(Pt{0, 0}, Pt{20, 0}, 0.5));
    const std::vector<Pt> ep = divide_points(d.get(el), 5);
    ASSERT_EQ(ep.size(), 5u);
    EXPECT_NEAR(ep[0].x, 20, 1e-9);
}

TEST(Divide, CutIntoPieces) {
    Drawing d;
    Edit ed = divide(d.doc, d.circle, 3, true);
    EXPECT_EQ(ed.msg, "Pocięto na 3 równych części po 20,944 mm");
    // Cutting replaces the object: the original is listed for removal and the pieces are added,
    // whereas dividing by points removes nothing.
    EXPECT_EQ(ed.removes, std::vector<int>{d.circle});
    ASSERT_EQ(ed.adds.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& a = static_cast<const Arc&>(*ed.adds[i]);
        // Angles are compared modulo 360, so the last arc may end at 0 or at 360.
        EXPECT_NEAR(std::remainder(a.start - 120.0 * i, 360.0), 0, 1e-9);
        EXPECT_NEAR(std::remainder(a.end - 120.0 * (i + 1), 360.0), 0, 1e-9);
    }
    ed = divide(d.doc, d.line, 4, true);
    EXPECT_EQ(ed.msg, "Pocięto na 4 równych części po 25 mm");
    ASSERT_EQ(ed.adds.size(), 4u);
    EXPECT_EQ(static_cast<const Line&>(*ed.adds[3]).p2, (Pt{100, 0}));
    // A closed polyline: open pieces from its first vertex, corners kept.
    ed = divide(d.doc, d.rect, 2, true);
    // Each piece is 60 long, so the first ends exactly on the corner (40, 20), after 40 + 20. That
    // corner must close the piece without an extra vertex of zero length.
    ASSERT_EQ(ed.adds.size(), 2u);
    EXPECT_EQ(static_cast<const Polyline&>(*ed.adds[0]).vertices,
              (std::vector<Vertex>{{0, 0, 0}, {40, 0, 0}, {40, 20, 0}}));
    EXPECT_EQ(ed.msg, "Pocięto na 2 równych części po 60 mm");
}

TEST(Divide, Limits) {
    Drawing d;
    const int el = d.doc.add(make<Ellipse>(Pt{0, 0}, Pt{20, 0}, 0.5));
    const int zero = d.doc.add(make<Line>(Pt{5, 5}, Pt{5, 5}));
    // An empty string means that the call was accepted, so both ends of each allowed range are
    // tested next to the first values outside it.
    const auto err = [&](int id, int n, bool split) { return error_of([&] { divide(d.doc, id, n, split); }); };
    EXPECT_EQ(err(d.line, 2, false), "");
    EXPECT_EQ(err(d.line, 10000, false), "");
    EXPECT_EQ(err(d.line, 2, true), "");
    EXPECT_EQ(err(d.line, 1000, true), "");
    EXPECT_EQ(err(d.line, 1, false), "Liczba części: 2–10000.");
    EXPECT_EQ(err(d.line, 10001, false), "Liczba części: 2–10000.");
    EXPECT_EQ(err(d.line, 1, true), "Liczba części: 2–1000.");
    EXPECT_EQ(err(d.line, 1001, true), "Liczba części: 2–1000.");
    EXPECT_EQ(err(el, 3, true), "Elipsy nie da się pociąć na części — podziel ją punktami.");
    // Only cutting is refused for an ellipse, the same count of points is accepted.
    EXPECT_EQ(err(el, 3, false), "");
    EXPECT_EQ(err(zero, 3, false), "Obiekt ma zerową długość.");
    EXPECT_EQ(err(zero, 3, true), "Obiekt ma zerową długość.");
    EXPECT_EQ(err(99, 3, false), "Wskaż linię, łuk, okrąg, elipsę albo polilinię.");
    // The id is unknown and the count is wrong: the count is reported, so it is checked before the
    // object.
    EXPECT_EQ(err(99, 1, false), "Liczba części: 2–10000.");
    EXPECT_EQ(divide(d.doc, d.line, 10000).adds.size(), 9999u);
}

// Steps are laid off from one end and the remainder is left at the other: from x = 100 with a step
// of 30 the points are 70, 40 and 10, and the last 10 stay unmarked.
TEST(Measure, FromTheEndNearerThePick) {
    Drawing d;
    expect_pts(measure_points(d.get(d.line), 30, Pt{95, 2}), {{70, 0}, {40, 0}, {10, 0}});
    expect_pts(measure_points(d.get(d.line), 30, Pt{5, 2}), {{30, 0}, {60, 0}, {90, 0}});
    expect_pts(measure_points(d.get(d.line), 30), {{30, 0}, {60, 0}, {90, 0}});
    // A tie counts from the start; a closed object always from its start.
    expect_pts(measure_points(d.get(d.line), 30, Pt{50, 7}), {{30, 0}, {60, 0}, {90, 0}});
    // The step is a quarter of the circumference, so a fourth point would fall on the start (10,
    // 0) and is left out. The pick at (0, -10) has no effect.
    expect_pts(measure_points(d.get(d.circle), 10 * PI / 2, Pt{0, -10}), {{0, 10}, {-10, 0}, {0, -10}});
    // Neither end is marked, also when the step divides the length.
    expect_pts(measure_points(d.get(d.line), 25, Pt{95, 0}), {{75, 0}, {50, 0}, {25, 0}});
    // Along the corners of a polyline.
    expect_pts(measure_points(d.get(d.rect), 50), {{40, 10}, {0, 20}});

    // 100 / 12.5 is 8 steps, and the eighth lands on the end, which leaves 7 points.
    const Edit ed = measure(d.doc, d.line, 12.5, Pt{0, 0});
    EXPECT_EQ(ed.msg, "Odmierzono co 12,5 mm — wstawiono 7 pkt");
    EXPECT_EQ(ed.adds.size(), 7u);
    EXPECT_TRUE(ed.removes.empty());
}

TEST(Measure, Limits) {
    Drawing d;
    const auto err = [&](int id, double step) { return error_of([&] { measure(d.doc, id, step, Pt{0, 0}); }); };
    EXPECT_EQ(err(d.line, 0), "Odstęp musi być dodatni.");
    EXPECT_EQ(err(d.line, -5), "Odstęp musi być dodatni.");
    // A step equal to the length is refused too, as its only point would be the unmarked end.
    EXPECT_EQ(err(d.line, 100), "Odstęp 100 jest nie krótszy od obiektu (100 mm).");
    EXPECT_EQ(err(d.line, 120.25), "Odstęp 120,25 jest nie krótszy od obiektu (100 mm).");
    EXPECT_EQ(err(d.circle, 70), "Odstęp 70 jest nie krótszy od obiektu (62,832 mm).");
    // 100 / 0.009 gives over 11000 points, above the limit. The step of 0.01 at the end of this
    // test gives 9999 and passes.
    EXPECT_EQ(err(d.line, 0.009), "Za dużo punktów (ponad 10000) — zwiększ odstęp.");
    EXPECT_EQ(err(99, 5), "Wskaż linię, łuk, okrąg, elipsę albo polilinię.");
    EXPECT_EQ(measure_points(d.get(d.line), 0.01).size(), 9999u);
}

TEST(Chain, LengthsParametersAndNumbers) {
    Drawing d;
    const Chain ch = object_chain(d.get(d.rect));
    EXPECT_TRUE(ch.closed);
    ASSERT_EQ(ch.segs.size(), 4u);
    const std::vector<double> cum = lengths(ch.segs);
    // The sums have one entry more than the pieces: entry i is the length before piece i, and the
    // last is the total.
    EXPECT_EQ(cum, (std::vector<double>{0, 40, 60, 100, 120}));
    // The whole part of T is the index of the piece and the fraction is the share of its length:
    // 50 lies 10 into the piece of 20 that starts at 40, hence 1.5. Lengths outside the chain are
    // clamped to its ends.
    EXPECT_DOUBLE_EQ(T_at_length(ch.segs, cum, 50), 1.5);
    EXPECT_DOUBLE_EQ(T_at_length(ch.segs, cum, 40), 1.0);  // a shared vertex: the earlier piece
    EXPECT_DOUBLE_EQ(T_at_length(ch.segs, cum, -3), 0.0);
    EXPECT_DOUBLE_EQ(T_at_length(ch.segs, cum, 500), 4.0);
    EXPECT_DOUBLE_EQ(len_at_T(ch.segs, cum, 2.5), 80);
    EXPECT_DOUBLE_EQ(len_at_T(ch.segs, cum, 4.0), 120);
    // T equal to the number of pieces is the end of the last one, which on a closed chain is the
    // start again.
    EXPECT_EQ(point_T(ch.segs, 4.0), (Pt{0, 0}));
    EXPECT_EQ(point_T(ch.segs, 1.5), (Pt{40, 10}));
    EXPECT_FALSE(object_chain(d.get(d.line)).closed);
    EXPECT_TRUE(object_chain(d.get(d.circle)).closed);
    // The search agrees with a walk from the start, at and between the sums.
    std::vector<modify::Seg> many;
    // Piece lengths cycle through 0.25, 0.5, 0.75 and 1, which binary holds exactly, so the sums
    // carry no rounding. The pieces do not touch, which does not matter here because only their
    // lengths are used.
    for (int i = 0; i < 50; ++i) many.push_back(modify::Seg::line({i * 1.0, 0}, {i + 0.25 * (i % 4 + 1), 0}));
    const std::vector<double> mc = lengths(many);
    // The reference result by plain linear search. The 1e-12 gives a length that falls on a sum to
    // the earlier piece, and after the clamp the loop finds a piece for every length.
    const auto walk = [&](double dd) {
        dd = std::clamp(dd, 0.0, mc.back());
        for (std::size_t i = 0; i < many.size(); ++i)
            if (dd <= mc[i + 1] + 1e-12) return static_cast<double>(i) + (dd - mc[i]) / many[i].length();
        return static_cast<double>(many.size());
    };
    // The comparison is exact, without a tolerance, so a change to the arithmetic in T_at_length
    // can fail here even if it differs only in the last bit.
    for (double dd : mc) EXPECT_EQ(T_at_length(many, mc, dd), walk(dd)) << dd;
    for (double dd = -1.0; dd < mc.back() + 1; dd += 0.0371) EXPECT_EQ(T_at_length(many, mc, dd), walk(dd)) << dd;
    // Numbers in messages: three decimals, zeros stripped, never "-0".
    EXPECT_EQ(geom_fmt(12.5), "12,5");
    EXPECT_EQ(geom_fmt(10.0), "10");
    EXPECT_EQ(geom_fmt(0.125), "0,125");
    EXPECT_EQ(geom_fmt(-0.0004), "0");
    EXPECT_EQ(geom_fmt(-3.25), "-3,25");
}
