// Arc rebuilding from printer line soup: joining strokes into chains,
// removing grid steps, the greedy arc search, merging and whole circles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "fileio/readers/pdf/pdf_rebuild.h"

namespace {

using namespace vm::pdf::rebuild;
using vm::Pt;

constexpr double kPi = std::numbers::pi;

Pt on_grid(Pt p, double g) { return {std::round(p.x / g) * g, std::round(p.y / g) * g}; }

// A circle printed as n separate strokes, each its own path, ends on a grid.
std::vector<Chain> printed_circle(Pt c, double r, int n, double g) {
    std::vector<Chain> out;
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
        out.push_back(Chain{{on_grid({c.x + r * std::cos(a0), c.y + r * std::sin(a0)}, g),
                             on_grid({c.x + r * std::cos(a1), c.y + r * std::sin(a1)}, g)},
                            false});
    }
    return out;
}

// Points along an arc about c from angle a0 over sweep, about `step` apart.
std::vector<Pt> arc_points(Pt c, double r, double a0, double sweep, double step, bool first = true) {
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) * r / step)));
    std::vector<Pt> pts;
    for (int i = first ? 0 : 1; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

// n + 1 points along an arc: n segments.
std::vector<Pt> arc_n(Pt c, double r, double a0, double sweep, int n) {
    std::vector<Pt> pts;
    for (int i = 0; i <= n; ++i) pts.push_back({c.x + r * std::cos(a0 + sweep * i / n), c.y + r * std::sin(a0 + sweep * i / n)});
    return pts;
}

int arcs_in(const std::vector<Prim>& prims) {
    int n = 0;
    for (const Prim& p : prims) n += p.arc ? 1 : 0;
    return n;
}

TEST(PdfRebuild, PrintedCircleBecomesOneCircle) {
    const auto chains = join_chains(printed_circle({50, 50}, 10, 126, 0.04));
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_TRUE(chains[0].closed);
    EXPECT_EQ(chains[0].pts.size(), 126u);
    const auto [prims, closed] = split_chain(chains[0].pts, chains[0].closed);
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_TRUE(prims[0].arc);
    const auto c = full_circle(chains[0].pts, prims, closed);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->cx, 50, 0.05);
    EXPECT_NEAR(c->cy, 50, 0.05);
    EXPECT_NEAR(c->r, 10, 0.05);
}

TEST(PdfRebuild, JoiningRules) {
    // A T junction ends every chain at its node.
    const std::vector<Chain> t{{{{0, 0}, {5, 0}}, false}, {{{5, 0}, {10, 0}}, false}, {{{5, 0}, {5, 5}}, false}};
    EXPECT_EQ(join_chains(t).size(), 3u);
    // The same segment twice, once reversed, is one edge; a zero-length
    // segment (same key) is dropped; ends within the grid join.
    const auto once = join_chains({{{{0, 0}, {5, 0}}, false},
                                   {{{5, 0}, {0, 0}}, false},
                                   {{{5, 0}, {5.0004, 0}}, false},
                                   {{{5.0004, 0.0004}, {5, 5}}, false}});
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].pts, (std::vector<Pt>{{0, 0}, {5, 0}, {5, 5}}));
    EXPECT_FALSE(once[0].closed);
    // A closed rectangle path stays one closed chain of four points.
    const auto rect = join_chains({{{{0, 0}, {10, 0}, {10, 5}, {0, 5}}, true}});
    ASSERT_EQ(rect.size(), 1u);
    EXPECT_TRUE(rect[0].closed);
    EXPECT_EQ(rect[0].pts.size(), 4u);
    // Closed input paths come first, then open chains, then pure cycles.
    const auto order = join_chains({{{{100, 0}, {101, 0}}, false},
                                    {{{200, 0}, {201, 0}}, false},
                                    {{{201, 0}, {201, 1}}, false},
                                    {{{201, 1}, {200, 0}}, false},
                                    {{{0, 0}, {1, 0}, {1, 1}}, true}});
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].pts[0].x, 0);
    EXPECT_EQ(order[1].pts[0].x, 100);
    EXPECT_TRUE(order[2].closed);
    EXPECT_EQ(order[2].pts.size(), 3u);
    // A walk entered at an edge's end runs reversed.
    const auto rev = join_chains({{{{5, 0}, {0, 0}}, false}, {{{5, 0}, {5, 5}}, false}});
    ASSERT_EQ(rev.size(), 1u);
    EXPECT_EQ(rev[0].pts, (std::vector<Pt>{{0, 0}, {5, 0}, {5, 5}}));
}

TEST(PdfRebuild, KeysOfHugeOrBrokenCoordinatesStayInRange) {
    EXPECT_EQ(key({0.003, -0.003}), (std::pair<std::int64_t, std::int64_t>{2, -2}));  // 1.5 → 2, −1.5 → −2
    EXPECT_EQ(key({0.001, 0.005}).first, 0);                                       // 0.5 → 0 (to even)
    const double big = std::numeric_limits<double>::max();
    EXPECT_EQ(key({big, -big}), (std::pair<std::int64_t, std::int64_t>{1'000'000'000'000'000, -1'000'000'000'000'000}));
    EXPECT_EQ(key({std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}).first, 0);
    const auto far = join_chains({{{{1e300, 0}, {-1e300, 0}}, false}, {{{1e300, 1e300}, {1e300, 1}}, false}});
    EXPECT_EQ(far.size(), 2u);
}

// Joining as first written, through hashed maps of the end keys: the flat
// sorted keys must give the same chains in the same order.
std::vector<Chain> join_by_maps(const std::vector<Chain>& paths) {
    using Key = std::pair<std::int64_t, std::int64_t>;
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::int64_t>()(k.first) * 31 + std::hash<std::int64_t>()(k.second);
        }
    };
    struct PairHash {
        std::size_t operator()(const std::pair<Key, Key>& k) const {
            return KeyHash()(k.first) * 17 + KeyHash()(k.second);
        }
    };
    auto normal = [](Chain c) -> std::optional<Chain> {
        if (c.closed && c.pts.size() >= 2 && key(c.pts.back()) == key(c.pts.front())) c.pts.pop_back();
        std::vector<Pt> d;
        for (const Pt& p : c.pts)
            if (d.empty() || std::hypot(d.back().x - p.x, d.back().y - p.y) >= 1e-6) d.push_back(p);
        c.pts = d;
        if (c.pts.size() < 2) return std::nullopt;
        return c;
    };
    std::vector<Chain> out;
    for (const Chain& p : paths)
        if (p.closed && p.pts.size() >= 3)
            if (auto c = normal(p)) out.push_back(*c);
    struct Edge {
        Pt a, b;
        Key ka, kb;
    };
    std::vector<Edge> edges;
    std::unordered_set<std::pair<Key, Key>, PairHash> taken;
    for (const Chain& p : paths) {
        if (p.closed && p.pts.size() >= 3) continue;
        for (std::size_t i = 0; i + 1 < p.pts.size(); ++i) {
            const Key ka = key(p.pts[i]), kb = key(p.pts[i + 1]);
            if (ka == kb) continue;
            if (!taken.insert(ka < kb ? std::pair{ka, kb} : std::pair{kb, ka}).second) continue;
            edges.push_back(Edge{p.pts[i], p.pts[i + 1], ka, kb});
        }
    }
    struct Node {
        std::size_t degree = 0;
        std::pair<std::size_t, int> ends[2];
    };
    std::unordered_map<Key, Node, KeyHash> nodes;
    for (std::size_t e = 0; e < edges.size(); ++e)
        for (int end = 0; end < 2; ++end) {
            Node& n = nodes[end ? edges[e].kb : edges[e].ka];
            if (n.degree < 2) n.ends[n.degree] = {e, end};
            ++n.degree;
        }
    std::vector<char> used(edges.size(), 0);
    auto walk = [&](std::size_t e, bool reversed) {
        Chain c;
        c.pts = reversed ? std::vector<Pt>{edges[e].b, edges[e].a} : std::vector<Pt>{edges[e].a, edges[e].b};
        used[e] = 1;
        const Key start = reversed ? edges[e].kb : edges[e].ka;
        std::size_t cur = e;
        int at = reversed ? 0 : 1;
        for (;;) {
            const Key k = at ? edges[cur].kb : edges[cur].ka;
            const Node& node = nodes.at(k);
            if (node.degree != 2) break;
            const auto other = node.ends[0] == std::pair{cur, at} ? node.ends[1] : node.ends[0];
            if (used[other.first]) {
                c.closed = start == k;
                break;
            }
            used[other.first] = 1;
            cur = other.first;
            at = 1 - other.second;
            c.pts.push_back(at ? edges[cur].b : edges[cur].a);
        }
        if (auto n = normal(c)) out.push_back(*n);
    };
    for (std::size_t e = 0; e < edges.size(); ++e) {
        if (used[e]) continue;
        if (nodes.at(edges[e].ka).degree != 2)
            walk(e, false);
        else if (nodes.at(edges[e].kb).degree != 2)
            walk(e, true);
    }
    for (std::size_t e = 0; e < edges.size(); ++e)
        if (!used[e]) walk(e, false);
    return out;
}

// Random soups on a coarse grid (many shared ends, branches, repeats either
// way round, zero-length strokes, cycles, closed paths), some spread over
// coordinates too far apart to pack into one integer key.
TEST(PdfRebuild, JoiningAgreesWithHashedEndKeys) {
    std::uint64_t s = 12345;
    auto rnd = [&](int n) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((s >> 33) % static_cast<std::uint64_t>(n));
    };
    std::size_t chains = 0, closed = 0;
    for (int round = 0; round < 400; ++round) {
        const int side = 3 + rnd(12);
        const double scale = round % 10 == 9 ? 1e14 : (round % 10 == 8 ? 0.001 : 0.5);
        auto pt = [&] { return Pt{(rnd(side) - side / 2) * scale + rnd(2) * 0.0004, rnd(side) * scale}; };
        std::vector<Chain> soup;
        const int n = 1 + rnd(120);
        for (int k = 0; k < n; ++k) {
            Chain c;
            const int pts = rnd(8) == 0 ? 1 + rnd(5) : 2;
            for (int i = 0; i < pts; ++i) c.pts.push_back(i > 0 && rnd(12) == 0 ? c.pts.back() : pt());
            c.closed = rnd(10) == 0;
            if (rnd(6) == 0 && !soup.empty()) {  // a stroke drawn again, maybe reversed
                c = soup[static_cast<std::size_t>(rnd(static_cast<int>(soup.size())))];
                if (rnd(2)) std::reverse(c.pts.begin(), c.pts.end());
            }
            soup.push_back(c);
        }
        const std::vector<Chain> want = join_by_maps(soup), got = join_chains(soup);
        ASSERT_EQ(got.size(), want.size()) << round;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].pts, want[i].pts) << round << " #" << i;
            EXPECT_EQ(got[i].closed, want[i].closed) << round << " #" << i;
            closed += want[i].closed ? 1 : 0;
        }
        chains += want.size();
    }
    EXPECT_GT(chains, 4000u);
    EXPECT_GT(closed, 100u);
}

TEST(PdfRebuild, RectangleSplitsIntoFourLinesFromItsFirstCorner) {
    const auto [prims, closed] = split_chain({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, true);
    EXPECT_TRUE(closed);
    ASSERT_EQ(prims.size(), 4u);
    EXPECT_EQ(arcs_in(prims), 0);
    EXPECT_EQ(prims[0].a, (Pt{0, 0}));
    EXPECT_EQ(prims[3].b, (Pt{0, 0}));
}

TEST(PdfRebuild, StraightPiecesMergeOnlyWhenCollinear) {
    EXPECT_EQ(split_chain({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false).first.size(), 1u);
    const double b = 0.5 * kPi / 180;
    const auto bend = split_chain({{0, 0}, {10, 0}, {10 + 10 * std::cos(b), 10 * std::sin(b)}}, false).first;
    EXPECT_EQ(bend.size(), 2u);
    const double c = 0.2 * kPi / 180;
    EXPECT_EQ(split_chain({{0, 0}, {10, 0}, {10 + 10 * std::cos(c), 10 * std::sin(c)}}, false).first.size(), 1u);
}

TEST(PdfRebuild, ArcsNeedThreeSegmentsAndEnoughTurn) {
    // Three segments of 0.5 mm on a circle of radius 2 are an arc, two never.
    const double s = 2 * std::asin(0.25 / 2);
    const auto three = split_chain(arc_n({0, 0}, 2, 0, 3 * s, 3), false).first;
    ASSERT_EQ(three.size(), 1u);
    EXPECT_TRUE(three[0].arc);
    EXPECT_NEAR(three[0].r, 2, 1e-9);
    EXPECT_NEAR(three[0].sweep, 3 * s, 1e-9);
    EXPECT_EQ(arcs_in(split_chain(arc_n({0, 0}, 2, 0, 2 * s, 2), false).first), 0);
    // On a circle of radius 6000 every run is "short": straight pieces.
    const auto flat = split_chain(arc_points({0, 0}, 6000, 0, 0.01, 2), false).first;
    EXPECT_EQ(arcs_in(flat), 0);
    EXPECT_FALSE(flat.empty());
}

TEST(PdfRebuild, ArcTestAnswers) {
    const auto pts = arc_points({0, 0}, 10, 0, kPi / 2, 0.5);
    std::vector<double> turns;
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) turns.push_back(turn(pts[i - 1], pts[i], pts[i + 1]));
    const ArcTest a = arc_ok(pts.data(), pts.size(), &turns, 0);
    ASSERT_EQ(a.kind, ArcTest::Arc);
    EXPECT_NEAR(a.sweep, kPi / 2, 1e-9);
    // A sharp turn refuses; so does a point off the circle.
    turns[3] = 0.7;
    EXPECT_EQ(arc_ok(pts.data(), pts.size(), &turns, 0).kind, ArcTest::None);
    std::vector<Pt> off = pts;
    off[5].x += 0.2;
    EXPECT_EQ(arc_ok(off.data(), off.size(), nullptr, kPi / 2).kind, ArcTest::None);
    // Turning nothing is short; a tiny circle is none.
    EXPECT_EQ(arc_ok(pts.data(), pts.size(), nullptr, 0).kind, ArcTest::Short);
    const auto tiny = arc_points({0, 0}, 0.04, 0, kPi, 0.02);
    EXPECT_EQ(arc_ok(tiny.data(), tiny.size(), nullptr, kPi).kind, ArcTest::None);
    EXPECT_GT(turn({0, 0}, {1, 0}, {1, 1}), 0);
    EXPECT_LT(turn({0, 0}, {1, 0}, {1, -1}), 0);
}

TEST(PdfRebuild, CornerBetweenArcsKeepsTwoArcs) {
    // An arc, a 40° corner, another arc of another circle.
    std::vector<Pt> pts = arc_points({0, 0}, 10, -kPi / 2, kPi / 3, 0.5);
    const Pt corner = pts.back();
    const double dir = -kPi / 2 + kPi / 3 + kPi / 2 + 40 * kPi / 180;  // tangent turned 40° left
    const Pt c2{corner.x - 5 * std::sin(dir), corner.y + 5 * std::cos(dir)};
    const double a0 = std::atan2(corner.y - c2.y, corner.x - c2.x);
    for (const Pt& p : arc_points(c2, 5, a0, kPi / 2, 0.5, false)) pts.push_back(p);
    const auto prims = split_chain(pts, false).first;
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_TRUE(prims[0].arc && prims[1].arc);
    EXPECT_NEAR(prims[0].r, 10, 0.01);
    EXPECT_NEAR(prims[1].r, 5, 0.01);
    EXPECT_EQ(prims[0].b, corner);
}

TEST(PdfRebuild, GridStepsVanishBeforeSplitting) {
    // A straight line with a grid step sticking out 0.04 mm.
    const auto open = despeckle({{0, 0}, {5, 0}, {5.05, 0.04}, {10, 0.04}}, false);
    EXPECT_EQ(open.size(), 3u);
    EXPECT_EQ(open.front(), (Pt{0, 0}));
    EXPECT_EQ(open.back(), (Pt{10, 0.04}));
    // An open chain keeps its two ends, a closed one three points.
    EXPECT_EQ(despeckle({{0, 0}, {0.05, 0}, {0.1, 0}}, false).size(), 2u);
    EXPECT_EQ(despeckle({{0, 0}, {0.05, 0}, {0.1, 0}, {0.05, 0.01}}, true).size(), 3u);
    // A step sticking out farther stays.
    EXPECT_EQ(despeckle({{0, 0}, {5, 0}, {5.05, 0.5}, {10, 0.5}}, false).size(), 4u);
}

TEST(PdfRebuild, SlotGivesArcsAndLinesNoCircle) {
    // Two half circles of radius 5 in strokes of about 0.5 mm joined by
    // straight sides 20 long, each one stroke, as a printer draws a slot.
    std::vector<Pt> pts{{0, -5}};
    for (const Pt& p : arc_points({20, 0}, 5, -kPi / 2, kPi, 0.5)) pts.push_back(p);
    for (const Pt& p : arc_points({0, 0}, 5, kPi / 2, kPi, 0.5)) pts.push_back(p);
    pts.pop_back();  // back at the start
    const auto [prims, closed] = split_chain(pts, true);
    EXPECT_TRUE(closed);
    ASSERT_EQ(prims.size(), 4u);
    EXPECT_FALSE(prims[0].arc);
    EXPECT_TRUE(prims[1].arc);
    EXPECT_FALSE(prims[2].arc);
    EXPECT_TRUE(prims[3].arc);
    EXPECT_EQ(prims[3].b, (Pt{0, -5}));
    EXPECT_FALSE(full_circle(pts, prims, closed));
    for (const Prim& p : prims) {
        if (!p.arc) continue;
        EXPECT_NEAR(p.r, 5, 1e-6);
        EXPECT_NEAR(p.sweep, kPi, 1e-6);
    }
}

TEST(PdfRebuild, CircleFit) {
    EXPECT_FALSE(fit_circle({{0, 0}, {1, 1}}));
    EXPECT_FALSE(fit_circle({{0, 0}, {1, 1}, {2, 2}}));
    const auto c = fit_circle({{3, 2}, {1, 4}, {-1, 2}, {1, 0}});
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->cx, 1, 1e-12);
    EXPECT_NEAR(c->cy, 2, 1e-12);
    EXPECT_NEAR(c->r, 2, 1e-12);
}

TEST(PdfRebuild, NeighbouringArcsMergeUpToAFullTurn) {
    // An open chain all round a circle, its first point repeated at the end
    // (a printer's stroke around a hole): arcs merge, but not to a full turn.
    auto pts = arc_points({0, 0}, 10, 0, 2 * kPi, 0.5);
    const auto [prims, closed] = split_chain(pts, false);
    EXPECT_FALSE(closed);
    EXPECT_GE(arcs_in(prims), 1);
    double sweep = 0;
    for (const Prim& p : prims) sweep += p.sweep;
    EXPECT_NEAR(sweep, 2 * kPi, 1e-9);
    EXPECT_FALSE(full_circle(pts, prims, closed));
}

}  // namespace
