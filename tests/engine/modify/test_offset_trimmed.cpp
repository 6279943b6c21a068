// The trimmed offset of tight contours and its steps: raw piece offsets,
// the distance grid, loop removal, piece merging, the contours it keeps and
// their order; and, over random polylines, that no offset ever comes nearer
// to its source than d.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "core/model/document.h"
#include "engine/modify/offset.h"
#include "engine/modify/offset_trimmed.h"
#include "support/offset_checks.h"

using namespace vm;
using namespace vm::modify;

namespace {
constexpr double PI = std::numbers::pi;

EntityPtr poly(std::vector<Vertex> v, bool closed) { return make<Polyline>(std::move(v), closed); }

// Two squares joined by a neck 4 wide: the right one 50 x 40, the left 40 x 40.
std::vector<Vertex> neck() {
    return {{0, 0, 0},    {40, 0, 0},  {40, 18, 0}, {80, 18, 0}, {80, 0, 0},  {130, 0, 0},
            {130, 40, 0}, {80, 40, 0}, {80, 22, 0}, {40, 22, 0}, {40, 40, 0}, {0, 40, 0}};
}

double chain_length(const Chain& c) {
    double l = 0.0;
    for (const Seg& s : c) l += s.length();
    return l;
}

}  // namespace

TEST(OffsetTrimmed, RawOffsetOfAnArcThroughItsCentre) {
    // Counter-clockwise, radius 2: by +5 (towards the centre) it passes
    // through the centre and comes out radius 3, half a turn on, same sweep.
    const Seg a = Seg::arc({1, 1}, 2, 0.25, 1.0);
    const std::optional<Seg> o = raw_offset_seg(a, 5);
    ASSERT_TRUE(o);
    EXPECT_NEAR(o->r, 3, 1e-12);
    EXPECT_NEAR(o->a0, 0.25 + PI, 1e-12);
    EXPECT_EQ(o->sw, 1.0);
    EXPECT_EQ(o->c, (Pt{1, 1}));
    EXPECT_FALSE(raw_offset_seg(a, 2));
    EXPECT_NEAR(raw_offset_seg(a, -1)->r, 3, 1e-12);
    // Clockwise: the left side is outside.
    EXPECT_NEAR(raw_offset_seg(a.reversed(), 1)->r, 3, 1e-12);
    const std::optional<Seg> l = raw_offset_seg(Seg::line({0, 0}, {10, 0}), -2);
    EXPECT_EQ(l->a, (Pt{0, -2}));
    EXPECT_EQ(l->b, (Pt{10, -2}));
}

TEST(OffsetTrimmed, NarrowNeckFallsApartIntoTwoContoursLargerFirst) {
    Document doc;
    const int id = doc.add(poly(neck(), true));
    const std::vector<Seg> src = segs_of(*doc.entities.get(id));
    const Edit ed = offset(doc, id, 3, {10, 10});
    EXPECT_EQ(ed.msg, "Odsunięto o 3 — ciasne miejsca przycięte (2 kontury)");
    ASSERT_EQ(ed.adds.size(), 2u);
    const std::vector<Seg> big = segs_of(*ed.adds[0]), small = segs_of(*ed.adds[1]);
    const double a_big = signed_area(big), a_small = signed_area(small);
    EXPECT_GT(a_big, a_small);
    EXPECT_GT(a_small, 0.0);  // the source's orientation kept
    // The right lobe 44 x 34 and the left 34 x 34, each with the part of the
    // neck that stays 3 from it (around the corners of the mouth).
    EXPECT_NEAR(a_big, 44 * 34, 5.0);
    EXPECT_NEAR(a_small, 34 * 34, 5.0);
    for (const EntityPtr& e : ed.adds) {
        EXPECT_TRUE(static_cast<const Polyline&>(*e).closed);
        EXPECT_LT(test::worst_deviation(*e, src, 3), 1e-6);
    }
    // The mouth of the neck is rounded by arcs of radius 3 around its
    // corners; every other corner is a mitre.
    for (const Seg& a : test::arcs_of(*ed.adds[0])) EXPECT_NEAR(a.r, 3, 1e-12);
    EXPECT_EQ(test::arcs_of(*ed.adds[0]).size(), 2u);
    // Offset by 1.5 the neck stays open: one exact contour.
    const Edit one = offset(doc, id, 1.5, {10, 10});
    EXPECT_EQ(one.msg, "Odsunięto o 1,5");
    ASSERT_EQ(one.adds.size(), 1u);
}

TEST(OffsetTrimmed, OpenContourKeepsThePieceBetweenItsEnds) {
    // The neck outline left open (its left side missing), offset inward by
    // 3: the left lobe's offset runs from end to end; the right lobe's ring
    // closes on itself, which in a chain of an open contour is a loop and
    // goes (the order rule, longest first, then has one piece to order).
    const EntityPtr src = poly(neck(), false);
    const OffsetResult r = offset_entities(*src, 3, {10, 10});
    EXPECT_EQ(r.note, "ciasne miejsca przycięte");
    ASSERT_EQ(r.ents.size(), 1u);
    const Polyline& pl = static_cast<const Polyline&>(*r.ents[0]);
    EXPECT_FALSE(pl.closed);
    EXPECT_NEAR(pl.vertices.front().x, 0, 1e-9);
    EXPECT_NEAR(pl.vertices.front().y, 3, 1e-9);
    EXPECT_NEAR(pl.vertices.back().x, 0, 1e-9);
    EXPECT_NEAR(pl.vertices.back().y, 37, 1e-9);
    EXPECT_LT(test::worst_deviation(*r.ents[0], segs_of(*src), 3), 1e-6);
}

TEST(OffsetTrimmed, SlotTooNarrowLeavesNothing) {
    const std::vector<Seg> slot = segs_of(*poly({{0, 0, 0}, {20, 0, 1}, {20, 10, 0}, {0, 10, 1}}, true));
    EXPECT_TRUE(offset_trimmed(slot, 6, 6, true).empty());
    EXPECT_TRUE(offset_trimmed(slot, 5.5, 5.5, true).empty());
    // Outward it is the exact offset: one contour, arcs of radius 11.
    const std::vector<Chain> out = offset_trimmed(slot, -6, 6, true);
    ASSERT_EQ(out.size(), 1u);
    int arcs = 0;
    for (const Seg& s : out[0])
        if (s.is_arc()) {
            ++arcs;
            EXPECT_NEAR(s.r, 11, 1e-12);
        }
    EXPECT_EQ(arcs, 2);
    EXPECT_NEAR(signed_area(out[0]), 20 * 22 + PI * 121, 1.0);
}

TEST(OffsetTrimmed, NeverTurnsAContourInsideOut) {
    // A square offset inward by more than half its side: the raw pieces
    // cross each other into a small square of the opposite orientation,
    // which is never returned.
    const std::vector<Seg> sq = segs_of(*poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true));
    EXPECT_TRUE(offset_trimmed(sq, 6, 6, true).empty());
    EXPECT_TRUE(offset_trimmed(sq, 5, 5, true).empty());
    const std::vector<Chain> in = offset_trimmed(sq, 4, 4, true);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_NEAR(signed_area(in[0]), 4.0, 1e-9);
    ASSERT_EQ(in[0].size(), 4u);
}

TEST(OffsetTrimmed, SegIndexAgreesWithEveryPrimitive) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> xy(-50, 50), u(0, 1);
    std::vector<Seg> segs;
    for (int i = 0; i < 60; ++i) {
        if (i % 3 == 0)
            segs.push_back(Seg::arc({xy(rng), xy(rng)}, 1 + 10 * u(rng), 6 * u(rng), (u(rng) - 0.5) * 8));
        else
            segs.push_back(Seg::line({xy(rng), xy(rng)}, {xy(rng), xy(rng)}));
    }
    for (const double cell : {0.5, 3.0, 40.0, 1e-9}) {
        SegIndex index(segs, cell);
        for (int q = 0; q < 400; ++q) {
            const Pt p{xy(rng) * 1.3, xy(rng) * 1.3};
            const double r = 8 * u(rng);
            const bool want = test::chain_distance(segs, p) < r;
            EXPECT_EQ(index.closer_than(p, r), want) << cell;
        }
    }
    // Huge or non-finite coordinates never make a grid without end: the
    // answers stay those of a walk over every piece.
    const double nan = std::nan("");
    SegIndex huge({Seg::line({1e150, 0}, {-1e150, 5}), Seg::line({0, -1e150}, {0, -1e149})}, 1e-9);
    EXPECT_TRUE(huge.closer_than({0, 0}, 3));
    EXPECT_FALSE(huge.closer_than({0, 0}, 2));
    SegIndex broken({Seg::line({nan, 0}, {1, 1}), Seg::line({0, 0}, {1, 0})}, 1.0);
    EXPECT_TRUE(broken.closer_than({0.5, 0.1}, 1));
    EXPECT_FALSE(broken.closer_than({0.5, 5}, 1));
    SegIndex none({}, 1.0);
    EXPECT_FALSE(none.closer_than({0, 0}, 5));
}

TEST(OffsetTrimmed, DropLoops) {
    // An open chain with a loop closing at (5, 0): the loop goes.
    const Chain open = {Seg::line({0, 0}, {10, 0}), Seg::line({10, 0}, {10, 5}), Seg::line({10, 5}, {5, 5}),
                        Seg::line({5, 5}, {5, -5}), Seg::line({5, -5}, {20, -5})};
    Chain c = drop_loops(open, false);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].b, (Pt{5, 0}));
    EXPECT_EQ(c[1].a, (Pt{5, 0}));
    EXPECT_EQ(c[1].b, (Pt{5, -5}));
    EXPECT_EQ(c[2].b, (Pt{20, -5}));
    // Closed: a small loop is cut out; a loop longer than the rest is what
    // stays.
    const Chain bow = {Seg::line({0, 0}, {10, 0}), Seg::line({10, 0}, {10, 1}), Seg::line({10, 1}, {9, 1}),
                       Seg::line({9, 1}, {9, -1}), Seg::line({9, -1}, {0, 0})};
    c = drop_loops(bow, true);
    EXPECT_NEAR(chain_length(c), 9 + 1 + std::hypot(9, 1), 1e-9);  // the 1 x 1 loop at x = 9..10 is gone
    const Chain big_loop = {Seg::line({0, 0}, {1, 0}),       Seg::line({1, 0}, {20, 0}),
                            Seg::line({20, 0}, {20, 10}),    Seg::line({20, 10}, {0.5, 10}),
                            Seg::line({0.5, 10}, {0.5, -1}), Seg::line({0.5, -1}, {0, 0})};
    c = drop_loops(big_loop, true);
    EXPECT_NEAR(chain_length(c), 19.5 + 10 + 19.5 + 10, 1e-9);
    EXPECT_LT(geom::dist(c.front().start(), c.back().end()), 1e-12);
    // Nothing crosses: unchanged.
    EXPECT_EQ(drop_loops({bow[0], bow[1], bow[2]}, false).size(), 3u);
}

TEST(OffsetTrimmed, MergePieces) {
    const Chain c = merge_pieces({Seg::line({0, 0}, {1, 0}), Seg::line({1, 0}, {3, 0}),  // one direction: merged
                                  Seg::line({3, 0}, {2, 0}),                             // back: kept
                                  Seg::arc({0, 0}, 2, 0, 1), Seg::arc({0, 0}, 2, 1, 2),  // one circle: merged
                                  Seg::arc({0, 0}, 2, 3, -1),                            // other sense: kept
                                  Seg::arc({0, 0}, 2, 2, -5.5),                          // a full turn together: kept
                                  Seg::arc({0, 0}, 2.5, -3.5, -0.5)});                   // another radius: kept
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].b, (Pt{3, 0}));
    EXPECT_EQ(c[1].b, (Pt{2, 0}));
    EXPECT_EQ(c[2].sw, 3.0);
    EXPECT_EQ(c[3].sw, -1.0);
    EXPECT_EQ(c[4].sw, -5.5);
    EXPECT_EQ(c[5].r, 2.5);
}

// Random star-like closed polylines with some bulges and random open ones,
// offset inward and outward: every result is finite, an exact one never
// crosses itself, a trimmed one never comes nearer to the source than d,
// keeps the source's orientation and follows the order rules, and refusals
// are EditErrors.
TEST(OffsetTrimmed, RandomPolylinesExactOrClearOfTheSource) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> u(0, 1);
    int trimmed = 0, exact = 0, refused = 0;
    for (int n = 0; n < 150; ++n) {
        const bool closed = n % 3 != 0;
        const int k = 4 + static_cast<int>(u(rng) * 14);
        std::vector<Vertex> v;
        for (int i = 0; i < k; ++i) {
            const double ang = 2 * PI * i / k, r = 10 + 30 * u(rng);
            v.push_back({r * std::cos(ang), r * std::sin(ang), u(rng) < 0.3 ? (u(rng) - 0.5) * 1.2 : 0.0});
        }
        const EntityPtr src = poly(v, closed);
        const std::vector<Seg> segs = segs_of(*src);
        const double d = 0.5 + (n % 5 == 4 ? 30 : 8) * u(rng);
        const Pt side = u(rng) < 0.5 ? Pt{0.3, 0.2} : Pt{200, 10};
        OffsetResult r;
        try {
            r = offset_entities(*src, d, side);
        } catch (const EditError&) {
            ++refused;
            continue;
        }
        (r.note.empty() ? exact : trimmed) += 1;
        double prev_key = std::numeric_limits<double>::infinity();
        for (const EntityPtr& e : r.ents) {
            const std::vector<Seg> out = segs_of(*e);
            ASSERT_FALSE(out.empty());
            for (const Pt& p : test::offset_samples(*e)) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << n;
            if (r.note.empty()) {
                // The exact offset is taken only when it does not cross
                // itself (it may pass nearer than d to far parts of the
                // source: a concave arc into a spike).
                EXPECT_FALSE(self_intersects(out, closed)) << n;
                continue;
            }
            // Trimmed contours lie on the zone boundary itself (bridges of
            // at most 1e-4 aside): never nearer to the source than d.
            for (const Pt& p : test::offset_samples(*e)) EXPECT_GE(test::chain_distance(segs, p), d - 1e-6) << n;
            EXPECT_LT(test::worst_deviation(*e, segs, d), 1e-4 * std::max(1.0, d)) << n;
            const double key = closed ? std::fabs(signed_area(out)) : chain_length(out);
            EXPECT_LE(key, prev_key) << n;
            prev_key = key;
            if (closed)
                EXPECT_EQ(signed_area(out) > 0, signed_area(segs) > 0) << n;
            else
                EXPECT_GT(key, std::max(0.001, 0.05 * d)) << n;
        }
    }
    // The draw covers all three outcomes.
    EXPECT_GT(trimmed, 10);
    EXPECT_GT(exact, 10);
    EXPECT_GT(refused, 0);
}
