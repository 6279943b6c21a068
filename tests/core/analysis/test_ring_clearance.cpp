// The ring's pair test: the ordered sweep answers what the plain sweep
// along x answers, on rings of every orientation, crowded, degenerate and
// clear, and it needs no fallback on large clear rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "core/analysis/ring_clearance.h"
#include "core/geom/geom.h"

namespace vm {
namespace {

namespace clearance = analysis::clearance;
constexpr double kPi = std::numbers::pi;
constexpr std::size_t kAll = static_cast<std::size_t>(-1);

struct Rng {
    std::uint64_t s;
    double operator()() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    }
    int below(int n) { return static_cast<int>((*this)() * n); }
};

Path closed(Path p) {
    p.push_back(p.front());
    return p;
}

// Teeth all round a circle: every edge runs from the inner to the outer
// radius.
Path radial_ring(int teeth, double inner, double outer, double turn = 0.0) {
    Path p;
    for (int k = 0; k < teeth; ++k) {
        const double a = 2 * kPi * k / teeth + turn;
        const double b = 2 * kPi * (k + 0.5) / teeth + turn;
        p.push_back({inner * std::cos(a), inner * std::sin(a)});
        p.push_back({outer * std::cos(b), outer * std::sin(b)});
    }
    return closed(p);
}

// Long edges stacked up the sheet, turned by `deg`.
Path stacked(int teeth, double deg, double h = 0.05) {
    Path p;
    for (int k = 0; k < teeth; ++k) {
        p.push_back({0.0, k * h});
        p.push_back({200.0, k * h + h / 2});
    }
    p.push_back({0.0, teeth * h});
    p.push_back({-5.0, teeth * h});
    p.push_back({-5.0, 0.0});
    const double c = std::cos(deg * kPi / 180), s = std::sin(deg * kPi / 180);
    for (Pt& q : p) q = {q.x * c - q.y * s, q.x * s + q.y * c};
    return closed(p);
}

// A star: random radii at sorted random angles (`even`: at even steps,
// each moved by up to a quarter step).
Path star(Rng& g, int n, double rmin, double rmax, bool even = false) {
    std::vector<double> angles;
    for (int k = 0; k < n; ++k) angles.push_back(even ? 2 * kPi * (k + (g() - 0.5) / 2) / n : g() * 2 * kPi);
    std::sort(angles.begin(), angles.end());
    Path p;
    for (double a : angles) {
        const double rad = rmin + g() * (rmax - rmin);
        p.push_back({rad * std::cos(a), rad * std::sin(a)});
    }
    return closed(p);
}

// The pair test and the box sweep as first written (the sweep sorted the
// segments' numbers and measured each pair with geom::point_seg_dist).
bool first_may_meet(Pt a, Pt b, Pt c, Pt d, double eps) {
    auto cross = [](Pt o, Pt p, Pt q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    return geom::point_seg_dist(a, c, d) <= eps || geom::point_seg_dist(b, c, d) <= eps ||
           geom::point_seg_dist(c, a, b) <= eps || geom::point_seg_dist(d, a, b) <= eps;
}

int first_box_sweep(std::span<const Pt> r, bool open, double eps, bool by_y, std::size_t budget) {
    const std::size_t m = r.size() - 1;
    auto u = [&](std::size_t i) { return by_y ? r[i].y : r[i].x; };
    auto v = [&](std::size_t i) { return by_y ? r[i].x : r[i].y; };
    std::vector<std::size_t> order(m);
    for (std::size_t i = 0; i < m; ++i) order[i] = i;
    auto umin = [&](std::size_t i) { return std::min(u(i), u(i + 1)); };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return umin(a) < umin(b); });
    std::size_t passed = 0;
    for (std::size_t k = 0; k < m; ++k) {
        const std::size_t i = order[k];
        const double umax = std::max(u(i), u(i + 1)) + eps;
        const double vlo = std::min(v(i), v(i + 1)) - eps, vhi = std::max(v(i), v(i + 1)) + eps;
        for (std::size_t l = k + 1; l < m && umin(order[l]) <= umax; ++l) {
            if (++passed > budget) return -1;
            const std::size_t j = order[l];
            const std::size_t lo = std::min(i, j), hi = std::max(i, j);
            if (hi == lo + 1 || (!open && lo == 0 && hi == m - 1)) continue;
            if (std::max(v(j), v(j + 1)) < vlo || std::min(v(j), v(j + 1)) > vhi) continue;
            if (first_may_meet(r[i], r[i + 1], r[j], r[j + 1], eps)) return 1;
        }
    }
    return 0;
}

bool first_any_pair_may_meet(std::span<const Pt> r, bool open, double eps) {
    const std::size_t budget = 16 * (r.size() - 1) + 1024;
    int found = first_box_sweep(r, open, eps, false, budget);
    if (found < 0) found = first_box_sweep(r, open, eps, true, budget);
    if (found < 0) found = first_box_sweep(r, open, eps, false, kAll);
    return found != 0;
}

// The ordered sweep answers, when it answers, as both box sweeps do
// (counted in `answered`), and the whole test as first written; gives the
// sweep along x.
int expect_same_ring(const Path& r, bool open, double eps, const std::string& what, int& answered) {
    const int want = clearance::box_sweep(r, open, eps, false, kAll);
    const int got = clearance::ordered_sweep(r, open, eps);
    if (got >= 0) {
        ++answered;
        EXPECT_EQ(got, want) << what;
        EXPECT_EQ(got, clearance::box_sweep(r, open, eps, true, kAll)) << what;
    }
    EXPECT_EQ(clearance::any_pair_may_meet(r, open, eps), first_any_pair_may_meet(r, open, eps)) << what;
    return want;
}

TEST(RingClearance, OrderedSweepAnswersAsThePlainSweepOnClearAndFaultyRings) {
    Rng g{7};
    int faulty = 0, clear = 0, answered = 0, asked = 0;
    for (int round = 0; round < 24; ++round) {
        const double eps = 1e-7;
        std::vector<Path> rings = {radial_ring(50 + g.below(150), 20 + g() * 50, 120, g()),
                                   stacked(50 + g.below(150), g() * 180), star(g, 50 + g.below(300), 10, 100)};
        for (std::size_t k = 0; k < rings.size(); ++k) {
            Path r = rings[k];
            const std::string what = std::to_string(round) + "/" + std::to_string(k);
            asked += 4;
            expect_same_ring(r, false, eps, what + " as made", answered);
            const std::size_t n = r.size() - 1;
            // A vertex moved onto, next to or across an edge far away.
            const std::size_t a = static_cast<std::size_t>(g.below(static_cast<int>(n)));
            const std::size_t b = (a + 2 + static_cast<std::size_t>(g.below(static_cast<int>(n - 3)))) % n;
            // ... or onto the edge after next, from the side of the edge
            // before it: a clear ring unless the offset is within eps.
            const std::size_t c = (a + 1) % n, before = (a + n - 1) % n;
            for (const std::size_t to : {b, c}) {
                const Pt p = r[to], q = r[to + 1];
                const Pt d{q.x - p.x, q.y - p.y};
                const double len = std::hypot(d.x, d.y);
                Pt normal{-d.y / len, d.x / len};
                if ((r[before].x - p.x) * normal.x + (r[before].y - p.y) * normal.y < 0)
                    normal = {-normal.x, -normal.y};
                const double t = to == b ? g() : 0.05 + 0.45 * g();
                for (const double off : {-eps, 0.0, 0.5 * eps, 0.999 * eps, 1.001 * eps, 2 * eps, 1e-3}) {
                    Path moved = r;
                    moved[a] = {p.x + t * d.x + off * normal.x, p.y + t * d.y + off * normal.y};
                    if (a == 0) moved.back() = moved[0];
                    ++asked;
                    const int want =
                        expect_same_ring(moved, false, eps, what + " moved by " + std::to_string(off), answered);
                    (want ? faulty : clear) += 1;
                }
            }
            // The same as an open chain, and reversed.
            Path open(r.begin(), r.end() - 1);
            expect_same_ring(open, true, eps, what + " open", answered);
            Path back(r.rbegin(), r.rend());
            expect_same_ring(back, false, eps, what + " reversed", answered);
            Path turned = r;
            for (Pt& q : turned) q = {-q.y, q.x};  // a quarter turn: the axes swap roles
            expect_same_ring(turned, false, eps, what + " turned", answered);
        }
    }
    EXPECT_GT(faulty, 150);
    EXPECT_GT(clear, 150);
    EXPECT_EQ(answered, asked);
}

// Vertices on a small grid of whole numbers: collinear overlaps, touching
// vertices, vertical and level edges, ends exactly eps from an edge.
TEST(RingClearance, OrderedSweepAnswersAsThePlainSweepOnGridRings) {
    Rng g{11};
    int faulty = 0, clear = 0, answered = 0;
    for (int round = 0; round < 4000; ++round) {
        const int n = 3 + g.below(9);
        const int side = 2 + g.below(5);
        Path r;
        for (int k = 0; k < n; ++k) {
            const Pt p{static_cast<double>(g.below(side)), static_cast<double>(g.below(side))};
            if (r.empty() || !(r.back() == p)) r.push_back(p);
        }
        if (r.size() < 3) continue;
        const bool open = round % 3 == 0;
        if (!open) r.push_back(r.front());
        for (const double eps : {1e-7, 0.5, 1.0}) {
            const int want = clearance::box_sweep(r, open, eps, false, kAll);
            const int got = clearance::ordered_sweep(r, open, eps);
            (want ? faulty : clear) += 1;
            if (got >= 0) {
                ++answered;
                EXPECT_EQ(got, want) << round << " " << eps;
                EXPECT_EQ(got, clearance::box_sweep(r, open, eps, true, kAll)) << round << " " << eps;
            }
            EXPECT_EQ(clearance::any_pair_may_meet(r, open, eps), first_any_pair_may_meet(r, open, eps))
                << round << " " << eps;
            // The box sweep at every budget, ties and all, as first written.
            for (const bool by_y : {false, true})
                for (std::size_t budget = 0; budget < 40; budget += 3)
                    EXPECT_EQ(clearance::box_sweep(r, open, eps, by_y, budget),
                              first_box_sweep(r, open, eps, by_y, budget))
                        << round << " " << eps << " " << budget;
        }
    }
    EXPECT_GT(clear, 500);
    EXPECT_GT(faulty, 500);
    EXPECT_GT(answered, 9000);
}

// Large clear rings in every orientation are answered by the ordered sweep
// itself (its work stays within its linear bound), and a fault anywhere in
// them is found.
TEST(RingClearance, LargeClearRingsNeedNoFallback) {
    Rng g{3};
    const double eps = 1e-7 + 1e-12 * 300;
    const std::vector<Path> rings = {radial_ring(50000, 100, 300), stacked(50000, 0), stacked(50000, 45),
                                     stacked(50000, 90), star(g, 100000, 100, 300, true)};
    for (std::size_t k = 0; k < rings.size(); ++k) {
        EXPECT_EQ(clearance::ordered_sweep(rings[k], false, eps), 0) << k;
        Path crossing = rings[k];
        std::swap(crossing[4001], crossing[40001]);
        EXPECT_EQ(clearance::ordered_sweep(crossing, false, eps), 1) << k;
    }
}

// The pair test answers as geom::point_seg_dist compared with eps would,
// also for ends within rounding of eps, zero-length segments and extremes.
TEST(RingClearance, PairTestIsThePlainDistanceTest) {
    const auto plain = first_may_meet;
    Rng g{5};
    int near = 0, far = 0;
    for (int k = 0; k < 200000; ++k) {
        const double scale = std::pow(10.0, g.below(40) - 20);
        const double eps = scale * (k % 7 == 0 ? 1e-300 : std::pow(10.0, -g.below(8)));
        const Pt c{g() * scale, g() * scale};
        const Pt d = k % 11 == 0 ? c : Pt{c.x + (g() - 0.5) * scale, c.y + (g() - 0.5) * scale};
        // a at a distance from the segment of eps times 1 ± a few rounding steps
        const double t = g(), len = std::hypot(d.x - c.x, d.y - c.y);
        const Pt n = len > 0 ? Pt{-(d.y - c.y) / len, (d.x - c.x) / len} : Pt{1, 0};
        const double off = eps * (1 + (g.below(9) - 4) * 1e-16) * (g() < 0.5 ? 1 : -1);
        const Pt a{c.x + t * (d.x - c.x) + off * n.x, c.y + t * (d.y - c.y) + off * n.y};
        const Pt b{a.x + n.x * scale, a.y + n.y * scale * (off > 0 ? 1 : -1)};
        const bool want = plain(a, b, c, d, eps);
        EXPECT_EQ(clearance::may_meet(a, b, c, d, eps), want) << k;
        (want ? near : far) += 1;
    }
    EXPECT_GT(near, 20000);
    EXPECT_GT(far, 20000);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    for (const Pt& odd : {Pt{inf, 0}, Pt{nan, 0}, Pt{1e200, -1e200}, Pt{1e-200, 1e-200}})
        for (const double eps : {1e-7, 1e-160, 1e160})
            EXPECT_EQ(clearance::may_meet(odd, {1, 1}, {0, 0}, {0, 1e-170}, eps),
                      plain(odd, {1, 1}, {0, 0}, {0, 1e-170}, eps));
}

TEST(RingClearance, NotFiniteFallsBackToThePlainSweep) {
    Path r = radial_ring(20, 10, 30);
    r[5].x = std::nan("");
    EXPECT_EQ(clearance::ordered_sweep(r, false, 1e-7), -1);
    EXPECT_EQ(clearance::any_pair_may_meet(r, false, 1e-7), clearance::box_sweep(r, false, 1e-7, false, kAll) == 1);
}

}  // namespace
}  // namespace vm
