#include "fileio/readers/pdf/pdf_rebuild.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "core/geom/radix_sort.h"
#include "core/services/read_progress.h"

namespace vm::pdf::rebuild {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
constexpr double MAX_TURN = MAX_TURN_DEG * kDeg;
constexpr double MAX_SEG_SWEEP = MAX_SEG_SWEEP_DEG * kDeg;
constexpr double COLLINEAR = COLLINEAR_DEG * kDeg;
// Keys stay this far inside the 64-bit integers.
constexpr double kKeyLimit = 1e15;

using Key = std::pair<std::int64_t, std::int64_t>;

// A 64-bit key and where it came from.
struct KeyAt {
    std::uint64_t key;
    std::uint32_t at;
};

// The joining's lists, as long as the strokes are many, take huge pages.
template <class T>
using BigVector = std::vector<T, dxf::BigAllocator<T>>;

// Sorted by key, stably: least significant digits first, 16 bits a pass,
// as many passes as the largest key needs.
void sort_by_key(BigVector<KeyAt>& v) {
    BigVector<KeyAt> tmp(v.size());
    std::vector<std::uint32_t> count;
    geom::sort_by_digits(v, tmp, count, [](const KeyAt& e) { return e.key; });
}

// Numbers for the keys of n ends (`key_of(i)`, computed again where
// needed rather than held), equal exactly for equal keys: the keys' offsets
// from their least x and y packed into one integer when the box of the
// keys allows (any real page does), sorted flat; else a plain sort.
template <class KeyOf>
BigVector<std::uint32_t> node_numbers(std::size_t n, const KeyOf& key_of) {
    BigVector<std::uint32_t> node(n);
    if (n == 0) return node;
    const Key k0 = key_of(0);
    std::int64_t x0 = k0.first, x1 = x0, y0 = k0.second, y1 = y0;
    for (std::size_t i = 1; i < n; ++i) {
        const Key k = key_of(i);
        x0 = std::min(x0, k.first);
        x1 = std::max(x1, k.first);
        y0 = std::min(y0, k.second);
        y1 = std::max(y1, k.second);
    }
    // Keys lie within ±kKeyLimit, so the spans fit.
    const auto w = static_cast<std::uint64_t>(x1 - x0) + 1, h = static_cast<std::uint64_t>(y1 - y0) + 1;
    if (w <= std::numeric_limits<std::uint64_t>::max() / h) {
        BigVector<KeyAt> sorted(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Key k = key_of(i);
            sorted[i] = {static_cast<std::uint64_t>(k.first - x0) * h + static_cast<std::uint64_t>(k.second - y0),
                         static_cast<std::uint32_t>(i)};
        }
        sort_by_key(sorted);
        std::uint32_t m = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (k > 0 && sorted[k].key != sorted[k - 1].key) ++m;
            node[sorted[k].at] = m;
        }
        return node;
    }
    std::vector<Key> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = key_of(i);
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    std::uint32_t m = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0 && keys[order[k]] != keys[order[k - 1]]) ++m;
        node[order[k]] = m;
    }
    return node;
}

double dist(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::int64_t grid(double v) {
    if (std::isnan(v)) return 0;
    const double q = std::clamp(v / JOIN_TOL, -kKeyLimit, kKeyLimit);
    return static_cast<std::int64_t>(std::nearbyint(q));  // halves to even
}

double dist_line(Pt p, Pt a, Pt b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len < 1e-12) return dist(p, a);
    return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / len;
}

std::vector<Pt> dedup(const std::vector<Pt>& pts) {
    std::vector<Pt> out;
    out.reserve(pts.size());
    for (const Pt& p : pts)
        if (out.empty() || dist(out.back(), p) >= 1e-6) out.push_back(p);
    return out;
}

std::optional<Chain> normalised(Chain c) {
    if (c.closed && c.pts.size() >= 2 && key(c.pts.back()) == key(c.pts.front())) c.pts.pop_back();
    c.pts = dedup(c.pts);
    if (c.pts.size() < 2) return std::nullopt;
    return c;
}

std::vector<Prim> merge(const std::vector<Prim>& prims) {
    std::vector<Prim> out;
    for (const Prim& p : prims) {
        if (!out.empty()) {
            Prim& k = out.back();
            if (!k.arc && !p.arc && std::fabs(turn(k.a, k.b, p.b)) < COLLINEAR) {
                k.b = p.b;
                continue;
            }
            if (k.arc && p.arc && std::hypot(k.cx - p.cx, k.cy - p.cy) < ARC_TOL && std::fabs(k.r - p.r) < ARC_TOL &&
                (k.sweep > 0) == (p.sweep > 0) && std::fabs(k.sweep + p.sweep) < kTwoPi - 0.001) {
                k.b = p.b;
                k.cx = (k.cx + p.cx) / 2;
                k.cy = (k.cy + p.cy) / 2;
                k.r = (k.r + p.r) / 2;
                k.sweep += p.sweep;
                continue;
            }
        }
        out.push_back(p);
    }
    return out;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> key(Pt p) { return {grid(p.x), grid(p.y)}; }

double turn(Pt a, Pt b, Pt c) {
    double t = std::atan2(c.y - b.y, c.x - b.x) - std::atan2(b.y - a.y, b.x - a.x);
    if (t > kPi) t -= kTwoPi;
    if (t < -kPi) t += kTwoPi;
    return t;
}

std::vector<Chain> join_chains(const std::vector<Chain>& paths) {
    Paths flat;
    for (const Chain& c : paths) {
        flat.begin(c.closed);
        flat.pts.insert(flat.pts.end(), c.pts.begin(), c.pts.end());
    }
    return join_chains(flat);
}

std::vector<Chain> join_chains(const Paths& paths) {
    const auto& pts = paths.pts;
    auto whole = [&](std::size_t i) { return paths.closed[i] && paths.end(i) - paths.first(i) >= 3; };
    std::vector<Chain> out;
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (whole(i)) {
            const auto from = pts.begin() + static_cast<std::ptrdiff_t>(paths.first(i));
            const auto to = pts.begin() + static_cast<std::ptrdiff_t>(paths.end(i));
            if (auto c = normalised(Chain{std::vector<Pt>(from, to), true})) out.push_back(std::move(*c));
        }

    // Every segment whose ends have different keys, in order, by the index
    // of its start point (its end is the next point); its ends are 2 i
    // (start) and 2 i + 1 (end).
    BigVector<std::uint32_t> segs;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (whole(i)) continue;
        const std::size_t last = paths.end(i);
        for (std::size_t k = paths.first(i); k + 1 < last; ++k)
            if (key(pts[k]) != key(pts[k + 1])) segs.push_back(static_cast<std::uint32_t>(k));
    }
    const BigVector<std::uint32_t> node =
        node_numbers(2 * segs.size(), [&](std::size_t e) { return key(pts[segs[e / 2] + (e & 1)]); });
    // The same segment drawn again (either way round) is dropped: sorted by
    // its pair of nodes, stably, the first of each run stays.
    BigVector<char> repeated(segs.size(), 0);
    {
        BigVector<KeyAt> pairs(segs.size());
        for (std::size_t i = 0; i < segs.size(); ++i) {
            const std::uint64_t a = node[2 * i], b = node[2 * i + 1];
            pairs[i] = {std::min(a, b) << 32 | std::max(a, b), static_cast<std::uint32_t>(i)};
        }
        sort_by_key(pairs);
        for (std::size_t k = 1; k < pairs.size(); ++k)
            if (pairs[k].key == pairs[k - 1].key) repeated[pairs[k].at] = 1;
    }
    struct Edge {
        std::uint32_t a;       // index of the start point; the end is the next one
        std::uint32_t na, nb;  // nodes of the ends
    };
    BigVector<Edge> edges;
    edges.reserve(segs.size());
    for (std::size_t i = 0; i < segs.size(); ++i)
        if (!repeated[i]) edges.push_back({segs[i], node[2 * i], node[2 * i + 1]});
    // Per node its degree and its first two edge ends (2 e + 0 for edge e's
    // start, 2 e + 1 for its end): a walk only passes nodes of degree 2.
    const std::size_t nodes = node.empty() ? 0 : *std::max_element(node.begin(), node.end()) + 1;
    BigVector<std::uint32_t> degree(nodes, 0);
    BigVector<std::array<std::uint32_t, 2>> first(nodes);
    auto attach = [&](std::uint32_t n, std::uint32_t end) {
        if (degree[n] < 2) first[n][degree[n]] = end;
        ++degree[n];
    };
    for (std::size_t e = 0; e < edges.size(); ++e) {
        attach(edges[e].na, static_cast<std::uint32_t>(2 * e));
        attach(edges[e].nb, static_cast<std::uint32_t>(2 * e + 1));
    }
    BigVector<char> used(edges.size(), 0);
    auto walk = [&](std::size_t e, bool reversed) {
        Chain c;
        const Edge& first_edge = edges[e];
        const Pt a = pts[first_edge.a], b = pts[first_edge.a + 1];
        c.pts = reversed ? std::vector<Pt>{b, a} : std::vector<Pt>{a, b};
        used[e] = 1;
        const std::uint32_t start = reversed ? first_edge.nb : first_edge.na;
        std::size_t cur = e;
        int at = reversed ? 0 : 1;  // the end of `cur` the walk stands on
        for (;;) {
            const std::uint32_t n = at ? edges[cur].nb : edges[cur].na;
            if (degree[n] != 2) break;
            const auto here = static_cast<std::uint32_t>(2 * cur + static_cast<std::size_t>(at));
            const std::uint32_t other = first[n][0] == here ? first[n][1] : first[n][0];
            if (used[other / 2]) {
                c.closed = start == n;
                break;
            }
            cur = other / 2;
            used[cur] = 1;
            at = 1 - static_cast<int>(other % 2);
            c.pts.push_back(pts[edges[cur].a + static_cast<std::uint32_t>(at)]);
        }
        if (auto n = normalised(std::move(c))) out.push_back(std::move(*n));
    };
    for (std::size_t e = 0; e < edges.size(); ++e) {
        if (used[e]) continue;
        if (degree[edges[e].na] != 2)
            walk(e, false);
        else if (degree[edges[e].nb] != 2)
            walk(e, true);
    }
    for (std::size_t e = 0; e < edges.size(); ++e)
        if (!used[e]) walk(e, false);
    return out;
}

std::vector<Pt> despeckle(std::vector<Pt> pts, bool closed) {
    const std::size_t min = closed ? 3 : 2;
    for (;;) {
        bool removed = false;
        if (closed) {
            for (std::size_t i = 0; i < pts.size() && pts.size() > min;) {
                const std::size_t n = pts.size();
                const Pt a = pts[(i + n - 1) % n], b = pts[i], c = pts[(i + 1) % n];
                if ((dist(a, b) < MICRO || dist(b, c) < MICRO) && dist_line(b, a, c) <= MICRO_DEV) {
                    pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
                    removed = true;
                } else {
                    ++i;
                }
            }
        } else {
            for (std::size_t i = 1; i + 1 < pts.size() && pts.size() > min;) {
                const Pt a = pts[i - 1], b = pts[i], c = pts[i + 1];
                if ((dist(a, b) < MICRO || dist(b, c) < MICRO) && dist_line(b, a, c) <= MICRO_DEV) {
                    pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
                    removed = true;
                } else {
                    ++i;
                }
            }
        }
        if (!removed || pts.size() <= min) break;
    }
    return pts;
}

namespace {

std::optional<Circle> fit(const Pt* p, std::size_t n) {
    if (n < 3) return std::nullopt;
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) mx += p[i].x, my += p[i].y;
    mx /= static_cast<double>(n), my /= static_cast<double>(n);
    double suu = 0, svv = 0, suv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = p[i].x - mx, v = p[i].y - my;
        suu += u * u, svv += v * v, suv += u * v;
        suuu += u * u * u, svvv += v * v * v, suvv += u * v * v, svuu += v * u * u;
    }
    const double det = suu * svv - suv * suv;
    if (!(std::fabs(det) >= 1e-18)) return std::nullopt;
    const double b1 = (suuu + suvv) / 2, b2 = (svvv + svuu) / 2;
    const double uc = (b1 * svv - b2 * suv) / det, vc = (suu * b2 - suv * b1) / det;
    const double r = std::sqrt(uc * uc + vc * vc + (suu + svv) / static_cast<double>(n));
    if (!std::isfinite(r)) return std::nullopt;
    return Circle{mx + uc, my + vc, r};
}

}  // namespace

std::optional<Circle> fit_circle(const std::vector<Pt>& pts) { return fit(pts.data(), pts.size()); }

ArcTest arc_ok(const Pt* pts, std::size_t n, const std::vector<double>* turns, double total) {
    if (turns) {
        total = 0;
        for (double t : *turns) {
            if (std::fabs(t) > MAX_TURN) return {};
            total += t;
        }
    }
    ArcTest shortish;
    shortish.kind = ArcTest::Short;
    if (std::fabs(total) < 1e-9) return shortish;
    const double sign = total > 0 ? 1.0 : -1.0;
    const auto c = fit(pts, n);
    if (!c || c->r > MAX_R) return shortish;
    if (c->r < 0.05) return {};
    const double tol = std::min(ARC_TOL, std::max(0.01, 0.05 * c->r));
    const Pt ctr{c->cx, c->cy};
    for (std::size_t i = 0; i < n; ++i)
        if (std::fabs(dist(pts[i], ctr) - c->r) > tol) return {};
    const double max_len = 2 * c->r * std::sin(MAX_SEG_SWEEP / 2);
    double sweep = 0;
    // Each point's direction from the centre, worked out once for the two
    // segments it ends.
    double from = n > 0 ? std::atan2(pts[0].y - ctr.y, pts[0].x - ctr.x) : 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Pt p = pts[i], q = pts[i + 1];
        if (dist(p, q) > max_len) return {};
        const Pt mid{(p.x + q.x) / 2, (p.y + q.y) / 2};
        if (c->r - dist(mid, ctr) > tol) return {};
        const double to = std::atan2(q.y - ctr.y, q.x - ctr.x);
        double a = to - from;
        from = to;
        if (a > kPi) a -= kTwoPi;
        if (a < -kPi) a += kTwoPi;
        if (!(a * sign > 0)) return {};
        sweep += a;
    }
    const double sagitta = c->r * (1 - std::cos(std::fabs(sweep) / 2));
    if (sagitta < 2 * tol && std::fabs(sweep) < 20 * kDeg) return shortish;
    return ArcTest{ArcTest::Arc, c->cx, c->cy, c->r, sweep};
}

std::pair<std::vector<Prim>, bool> split_chain(const std::vector<Pt>& input, bool closed) {
    std::vector<Pt> pts = despeckle(input, closed);
    // The direction of each segment, worked out once: a turn is the
    // difference of two of them (as `turn` works it out).
    std::vector<double> dir;
    auto direction = [&](std::size_t k) {
        const Pt a = pts[k], b = pts[(k + 1) % pts.size()];
        return std::atan2(b.y - a.y, b.x - a.x);
    };
    auto turn_between = [](double in, double out) {
        double t = out - in;
        if (t > kPi) t -= kTwoPi;
        if (t < -kPi) t += kTwoPi;
        return t;
    };
    if (closed && pts.size() >= 3) {
        const std::size_t n = pts.size();
        dir.resize(n);
        for (std::size_t k = 0; k < n; ++k) dir[k] = direction(k);
        std::size_t best = 0;
        double best_turn = -1;
        std::vector<double> turns(n);
        for (std::size_t i = 0; i < n; ++i) {
            turns[i] = turn_between(dir[(i + n - 1) % n], dir[i]);
            if (std::fabs(turns[i]) > best_turn) best_turn = std::fabs(turns[i]), best = i;
        }
        if (best_turn > MAX_TURN) {
            std::rotate(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(best), pts.end());
            std::rotate(dir.begin(), dir.begin() + static_cast<std::ptrdiff_t>(best), dir.end());
        } else {
            std::vector<Pt> loop = pts;
            loop.push_back(pts[0]);
            const std::vector<double> inner(turns.begin() + 1, turns.end());
            const ArcTest t = arc_ok(loop.data(), loop.size(), &inner, 0);
            if (t.kind == ArcTest::Arc && std::fabs(std::fabs(t.sweep) - kTwoPi) < 0.05)
                return {{Prim{true, pts[0], pts[0], t.cx, t.cy, t.r, t.sweep}}, closed};
        }
        pts.push_back(pts[0]);
    }
    const std::size_t n = pts.size();
    // An open chain's segments (a closed one's, opened, are those above).
    if (dir.empty() && n >= 2) {
        dir.resize(n - 1);
        for (std::size_t k = 0; k + 1 < n; ++k) dir[k] = direction(k);
    }
    std::vector<double> turn_at(n, 0.0), sum(n + 1, 0.0);
    std::vector<int> sharp_sum(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && i + 1 < n) turn_at[i] = turn_between(dir[i - 1], dir[i]);
        sum[i + 1] = sum[i] + turn_at[i];
        sharp_sum[i + 1] = sharp_sum[i] + (std::fabs(turn_at[i]) > MAX_TURN ? 1 : 0);
    }
    auto candidate = [&](std::size_t i, std::size_t j) -> ArcTest {
        if (j >= n) return {};
        if (sharp_sum[j] - sharp_sum[i + 1] > 0) return {};  // sharp vertices i+1..j-1
        return arc_ok(pts.data() + i, j - i + 1, nullptr, sum[j] - sum[i + 1]);
    };
    std::vector<Prim> prims;
    std::size_t i = 0;
    // A chain may be a whole page's million points, and each step tries
    // fits of up to MAX_FLAT_PTS points: the read hears a stop in between.
    unsigned steps = 0;
    while (n > 0 && i + 1 < n) {
        if ((++steps & 1023u) == 0) read_progress::check();
        std::optional<std::pair<std::size_t, ArcTest>> cand;
        for (std::size_t j = i + MIN_ARC_SEGS;; ++j) {
            const ArcTest t = candidate(i, j);
            if (t.kind == ArcTest::None) break;
            if (t.kind == ArcTest::Arc) {
                cand = {j, t};
                break;
            }
            if (j - i > static_cast<std::size_t>(MAX_FLAT_PTS)) break;
        }
        if (cand && cand->first != n - 1) {
            std::size_t j0 = cand->first, step = 1;
            while (step > 0) {
                const ArcTest t = candidate(i, j0 + step);
                if (t.kind == ArcTest::Arc) {
                    j0 += step;
                    cand = {j0, t};
                    step *= 2;
                } else {
                    step /= 2;
                }
            }
        }
        if (cand) {
            const ArcTest& t = cand->second;
            prims.push_back(Prim{true, pts[i], pts[cand->first], t.cx, t.cy, t.r, t.sweep});
            i = cand->first;
        } else {
            prims.push_back(Prim{false, pts[i], pts[i + 1]});
            ++i;
        }
    }
    return {merge(prims), closed};
}

std::optional<Circle> full_circle(const std::vector<Pt>& pts, const std::vector<Prim>& prims, bool closed) {
    if (!closed || prims.empty()) return std::nullopt;
    double sweep = 0;
    for (const Prim& p : prims) {
        if (!p.arc) return std::nullopt;
        if (std::hypot(p.cx - prims[0].cx, p.cy - prims[0].cy) > ARC_TOL || std::fabs(p.r - prims[0].r) > ARC_TOL)
            return std::nullopt;
        sweep += p.sweep;
    }
    if (std::fabs(std::fabs(sweep) - kTwoPi) > 0.05) return std::nullopt;
    return fit_circle(pts);
}

}  // namespace vm::pdf::rebuild
