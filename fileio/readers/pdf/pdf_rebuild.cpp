#include "fileio/readers/pdf/pdf_rebuild.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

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

struct KeyHash {
    std::size_t operator()(const Key& k) const {
        const auto a = static_cast<std::uint64_t>(k.first), b = static_cast<std::uint64_t>(k.second);
        return static_cast<std::size_t>(a * 0x9E3779B97F4A7C15ull ^ (b + 0x7F4A7C159E3779B9ull + (a << 6) + (a >> 2)));
    }
};

struct PairHash {
    std::size_t operator()(const std::pair<Key, Key>& k) const {
        const KeyHash h;
        return h(k.first) * 31 + h(k.second);
    }
};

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
    std::vector<Chain> out;
    for (const Chain& p : paths)
        if (p.closed && p.pts.size() >= 3)
            if (auto c = normalised(p)) out.push_back(std::move(*c));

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
    // Node key → its degree and its first two edge ends (edge index, 0 for
    // its start, 1 for its end): a walk only passes nodes of degree 2.
    struct Node {
        std::size_t degree = 0;
        std::pair<std::size_t, int> ends[2];
    };
    std::unordered_map<Key, Node, KeyHash> nodes;
    nodes.reserve(edges.size() * 2);
    auto attach = [&](const Key& k, std::size_t e, int end) {
        Node& n = nodes[k];
        if (n.degree < 2) n.ends[n.degree] = {e, end};
        ++n.degree;
    };
    for (std::size_t e = 0; e < edges.size(); ++e) {
        attach(edges[e].ka, e, 0);
        attach(edges[e].kb, e, 1);
    }
    std::vector<char> used(edges.size(), 0);
    auto degree = [&](const Key& k) { return nodes.find(k)->second.degree; };
    auto walk = [&](std::size_t e, bool reversed) {
        Chain c;
        const Edge& first = edges[e];
        c.pts = reversed ? std::vector<Pt>{first.b, first.a} : std::vector<Pt>{first.a, first.b};
        used[e] = 1;
        const Key start = reversed ? first.kb : first.ka;
        std::size_t cur = e;
        int at = reversed ? 0 : 1;  // the end of `cur` the walk stands on
        for (;;) {
            const Key k = at ? edges[cur].kb : edges[cur].ka;
            const Node& node = nodes.find(k)->second;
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
        if (auto n = normalised(std::move(c))) out.push_back(std::move(*n));
    };
    for (std::size_t e = 0; e < edges.size(); ++e) {
        if (used[e]) continue;
        if (degree(edges[e].ka) != 2)
            walk(e, false);
        else if (degree(edges[e].kb) != 2)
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
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Pt p = pts[i], q = pts[i + 1];
        if (dist(p, q) > max_len) return {};
        const Pt mid{(p.x + q.x) / 2, (p.y + q.y) / 2};
        if (c->r - dist(mid, ctr) > tol) return {};
        double a = std::atan2(q.y - ctr.y, q.x - ctr.x) - std::atan2(p.y - ctr.y, p.x - ctr.x);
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
    if (closed && pts.size() >= 3) {
        const std::size_t n = pts.size();
        std::size_t best = 0;
        double best_turn = -1;
        std::vector<double> turns(n);
        for (std::size_t i = 0; i < n; ++i) {
            turns[i] = turn(pts[(i + n - 1) % n], pts[i], pts[(i + 1) % n]);
            if (std::fabs(turns[i]) > best_turn) best_turn = std::fabs(turns[i]), best = i;
        }
        if (best_turn > MAX_TURN) {
            std::rotate(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(best), pts.end());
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
    std::vector<double> turn_at(n, 0.0), sum(n + 1, 0.0);
    std::vector<int> sharp_sum(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && i + 1 < n) turn_at[i] = turn(pts[i - 1], pts[i], pts[i + 1]);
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
    while (n > 0 && i + 1 < n) {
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
