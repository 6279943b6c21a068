// Intervals along one carrier: the sweeps give what comparing every line
// with every other gives, on random crowded sets with ties, touches and
// lengths near the tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

#include "core/analysis/line_intervals.h"

namespace vm {
namespace {

namespace iv = analysis::intervals;
using iv::Interval;

constexpr double INTERVAL_TOL = 1e-3;

// The pairwise forms the sweeps replace.
std::vector<std::size_t> overlapped_pairwise(const std::vector<Interval>& lines, const std::vector<Interval>& cover) {
    std::vector<std::size_t> hit;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        bool h = false;
        for (const Interval& c : cover) h = h || iv::overlap(lines[k], c) > INTERVAL_TOL;
        for (std::size_t m = 0; m < lines.size() && !h; ++m)
            h = m != k && iv::overlap(lines[k], lines[m]) > INTERVAL_TOL;
        if (h) hit.push_back(k);
    }
    return hit;
}

std::vector<Interval> uncovered_pairwise(const std::vector<Interval>& spans, const std::vector<Interval>& cover) {
    std::vector<Interval> pieces;
    for (Interval rest : spans) {
        for (const Interval& c : cover) {
            if (c.b <= rest.a || c.a >= rest.b) continue;
            if (c.a > rest.a && c.a - rest.a > INTERVAL_TOL) pieces.push_back({rest.a, c.a});
            rest.a = std::max(rest.a, c.b);
        }
        if (rest.b - rest.a > INTERVAL_TOL) pieces.push_back(rest);
    }
    return pieces;
}

void assign_pairwise(const std::vector<Interval>& lines, const std::vector<Interval>& pieces,
                     std::vector<std::optional<Interval>>& given, std::vector<Interval>& extra) {
    given.assign(lines.size(), std::nullopt);
    for (const Interval& piece : pieces) {
        std::optional<std::size_t> best;
        for (std::size_t h = 0; h < lines.size(); ++h) {
            if (given[h]) continue;
            if (!best || iv::overlap(lines[h], piece) > iv::overlap(lines[*best], piece)) best = h;
        }
        if (best)
            given[*best] = piece;
        else
            extra.push_back(piece);
    }
}

bool same(const std::vector<Interval>& x, const std::vector<Interval>& y) {
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].a != y[i].a || x[i].b != y[i].b) return false;
    return true;
}

TEST(LineIntervals, SweepsAgreeWithPairwiseOnRandomCrowds) {
    std::mt19937_64 g(20261215);
    auto in = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); };
    int lines_hit = 0, pieces_far = 0;
    for (int round = 0; round < 400; ++round) {
        // Starts and lengths on a coarse grid part of the time: ties,
        // touching ends, overlaps of exactly the tolerance.
        const double grid = round % 3 == 0 ? INTERVAL_TOL : 0.0;
        auto at = [&](double v) { return grid > 0 ? std::round(v / grid) * grid : v; };
        const int n = 1 + static_cast<int>(in(0, round % 5 == 0 ? 400 : 40));
        const double span = in(0.005, 200);
        std::vector<Interval> lines, fixed;
        for (int i = 0; i < n; ++i) {
            const double a = at(in(0, span)), len = at(in(0, round % 4 == 0 ? 0.004 : 30));
            lines.push_back({a, a + len});
        }
        for (int i = 0, f = static_cast<int>(in(0, 12)); i < f; ++i) {
            const double a = at(in(0, span));
            fixed.push_back({a, a + at(in(0.001, 10))});
        }
        const std::vector<Interval> cover = iv::merged(fixed);
        const std::vector<std::size_t> hit = iv::overlapped(lines, cover, INTERVAL_TOL);
        ASSERT_EQ(hit, overlapped_pairwise(lines, cover)) << round;
        lines_hit += static_cast<int>(hit.size());

        std::vector<Interval> spans;
        for (std::size_t k : hit) spans.push_back(lines[k]);
        const std::vector<Interval> merged = iv::merged(spans);
        const std::vector<Interval> pieces = iv::uncovered(merged, cover, INTERVAL_TOL);
        ASSERT_TRUE(same(pieces, uncovered_pairwise(merged, cover))) << round;

        // Pieces handed to the hit lines, and to all lines (pieces met by no
        // free line go to the nearest free one).
        for (const bool all : {false, true}) {
            std::vector<Interval> takers = spans;
            if (all) takers = lines;
            std::vector<std::optional<Interval>> given, given_ref;
            std::vector<Interval> extra, extra_ref;
            iv::assign(takers, pieces, given, extra);
            assign_pairwise(takers, pieces, given_ref, extra_ref);
            ASSERT_EQ(given.size(), given_ref.size());
            for (std::size_t h = 0; h < given.size(); ++h) {
                ASSERT_EQ(given[h].has_value(), given_ref[h].has_value()) << round << " " << h;
                if (given[h]) {
                    EXPECT_EQ(given[h]->a, given_ref[h]->a);
                    EXPECT_EQ(given[h]->b, given_ref[h]->b);
                    pieces_far += iv::overlap(takers[h], *given[h]) <= 0;
                }
            }
            ASSERT_TRUE(same(extra, extra_ref)) << round;
        }
    }
    // The sets were crowded enough to reach every branch.
    EXPECT_GT(lines_hit, 1000);
    EXPECT_GT(pieces_far, 0);
}

}  // namespace
}  // namespace vm
