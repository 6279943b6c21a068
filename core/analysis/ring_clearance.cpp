#include "core/analysis/ring_clearance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/analysis/sweep_line.h"
#include "core/geom/geom.h"

namespace vm::analysis::clearance {

using sweep::Item;
using sweep::order_by;
using sweep::sort_values;
using sweep::SweepLine;
using sweep::y_at;

namespace {

double cross(Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// geom::point_seg_dist(p, a, b) <= eps, worked out as it does; the square
// root is taken only where the squared distance is within rounding of eps².
bool within(Pt p, Pt a, Pt b, double eps) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    Pt q = a;
    if (!(l2 < geom::EPS)) {
        double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2;
        t = std::clamp(t, 0.0, 1.0);
        q = {a.x + t * dx, a.y + t * dy};
    }
    const double ex = q.x - p.x, ey = q.y - p.y;
    const double e2 = eps * eps;
    if (e2 > 1e-290 && e2 < 1e290) {
        const double d2 = ex * ex + ey * ey;
        if (d2 > e2 * (1 + 1e-6)) return false;
        if (d2 < e2 * (1 - 1e-6)) return true;
    }
    return std::hypot(ex, ey) <= eps;
}

}  // namespace

namespace {

bool crossing(double d1, double d2, double d3, double d4) {
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

}  // namespace

bool may_meet(Pt a, Pt b, Pt c, Pt d, double eps) {
    if (crossing(cross(c, d, a), cross(c, d, b), cross(a, b, c), cross(a, b, d))) return true;
    return within(a, c, d, eps) || within(b, c, d, eps) || within(c, a, b, eps) || within(d, a, b, eps);
}

namespace {

// A segment's line by its unit normal and offset, for a quick look at how
// far a point lies from it; a segment of no length has none (nothing is
// far from it).
struct Line {
    double nx = 0.0, ny = 0.0, off = 0.0;
};

Line line_of(Pt a, Pt b) {
    const double ux = b.x - a.x, uy = b.y - a.y;
    const double len = std::sqrt(ux * ux + uy * uy);
    if (!(len > 0)) return {};
    return {-uy / len, ux / len, (-uy * a.x + ux * a.y) / len};
}

// may_meet, with the lines of both segments at hand and `far`, a distance
// beyond which a point is surely farther than eps from a line whatever the
// rounding (eps plus far more than the few units in the last place of the
// coordinates that the look at the line and `within` may be off): when
// every end lies beyond it from the other segment's line, no end is within
// eps of the other segment, and only a crossing is left to ask about.
bool may_meet_near(Pt a, Pt b, const Line& ab, Pt c, Pt d, const Line& cd, double eps, double far) {
    auto beyond = [far](const Line& l, Pt q) { return std::fabs(l.nx * q.x + l.ny * q.y - l.off) > far; };
    if (beyond(cd, a) && beyond(cd, b) && beyond(ab, c) && beyond(ab, d))
        return crossing(cross(c, d, a), cross(c, d, b), cross(a, b, c), cross(a, b, d));
    return may_meet(a, b, c, d, eps);
}

// The `far` of a ring: eps and 64 units in the last place of its largest
// coordinate (not a number when one is not finite: then nothing is far).
double far_of(std::span<const Pt> r, double eps) {
    double big = 0.0;
    for (const Pt& p : r) big = std::max({big, std::fabs(p.x), std::fabs(p.y)});
    for (const Pt& p : r)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nan("");
    return eps + 64 * std::numeric_limits<double>::epsilon() * big;
}

// Segments that follow each other share their vertex.
bool follow(std::size_t i, std::size_t j, std::size_t m, bool open) {
    const std::size_t lo = std::min(i, j), hi = std::max(i, j);
    return hi == lo + 1 || (!open && lo == 0 && hi == m - 1);
}

// A ring and what its sweeps share, worked out when first asked for: the
// order of the box sweep along each axis, the segments' lines and `far`.
class Ring {
public:
    // The working arrays, kept by the caller (from ring to ring).
    struct Memory {
        std::vector<std::pair<double, std::size_t>> keyed[2];
        std::vector<std::uint32_t> rank[2];
        std::vector<Line> lines;
        std::vector<double> keys, reaches;
        std::vector<std::pair<double, std::size_t>> by_least[2];
        std::vector<std::uint32_t> order;
    };

    Ring(std::span<const Pt> r, bool open, double eps, Memory& mem)
        : r(r), open(open), eps(eps), m(r.size() - 1), mem_(mem) {}

    std::span<const Pt> r;
    bool open;
    double eps;
    std::size_t m;

    bool follow(std::size_t i, std::size_t j) const { return i == j || clearance::follow(i, j, m, open); }

    // The segments in the order of box_sweep along x (along y with `by_y`),
    // each with its least coordinate along it. Sorted as (coordinate,
    // segment) pairs compared by the coordinate alone, the sort makes the
    // very steps (and so leaves ties in the very order) of sorting the
    // segments' numbers by it, with the keys at hand.
    const std::vector<std::pair<double, std::size_t>>& sorted(bool by_y) {
        if (!has_sorted_[by_y]) {
            std::vector<std::pair<double, std::size_t>>& keyed = mem_.keyed[by_y];
            keyed.resize(m);
            for (std::size_t i = 0; i < m; ++i)
                keyed[i] = {by_y ? std::min(r[i].y, r[i + 1].y) : std::min(r[i].x, r[i + 1].x), i};
            std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            has_sorted_[by_y] = true;
        }
        return mem_.keyed[by_y];
    }

    // Each segment's place in that order.
    const std::vector<std::uint32_t>& rank(bool by_y) {
        if (!has_rank_[by_y]) {
            const auto& keyed = sorted(by_y);
            std::vector<std::uint32_t>& rank = mem_.rank[by_y];
            rank.resize(m);
            for (std::size_t k = 0; k < m; ++k) rank[keyed[k].second] = static_cast<std::uint32_t>(k);
            has_rank_[by_y] = true;
        }
        return mem_.rank[by_y];
    }

    const Line& line(std::size_t i) {
        if (!has_lines_) {
            mem_.lines.resize(m);
            for (std::size_t k = 0; k < m; ++k) mem_.lines[k] = line_of(r[k], r[k + 1]);
            far_ = far_of(r, eps);
            has_lines_ = true;
        }
        return mem_.lines[i];
    }
    double far() {
        line(0);
        return far_;
    }

    // The pair test of the box sweeps (may_meet), quicker with the lines.
    bool meet(std::size_t i, std::size_t j) {
        const double f = far();
        return may_meet_near(r[i], r[i + 1], line(i), r[j], r[j + 1], line(j), eps, f);
    }

    // A segment's least coordinate along x (along y with `by_y`): its key
    // in the box sweep's order.
    double least(std::size_t i, bool by_y) const {
        return by_y ? std::min(r[i].y, r[i + 1].y) : std::min(r[i].x, r[i + 1].x);
    }

    // Whether box_sweep along x (along y with `by_y`) passes the pair and
    // looks at it: the segment that comes first in its order (by the key;
    // on a tie, by its place in the sort), then their extents within eps
    // as it works them out.
    bool passes_first(std::size_t i, std::size_t j, bool by_y) const {
        auto u = [&](std::size_t k) { return by_y ? r[k].y : r[k].x; };
        auto v = [&](std::size_t k) { return by_y ? r[k].x : r[k].y; };
        const double umax = std::max(u(i), u(i + 1)) + eps;
        if (!(std::min(u(j), u(j + 1)) <= umax)) return false;
        const double vlo = std::min(v(i), v(i + 1)) - eps, vhi = std::max(v(i), v(i + 1)) + eps;
        return !(std::max(v(j), v(j + 1)) < vlo || std::min(v(j), v(j + 1)) > vhi);
    }
    bool passes(std::size_t i, std::size_t j, bool by_y) {
        const double ki = least(i, by_y), kj = least(j, by_y);
        if (ki < kj) return passes_first(i, j, by_y);
        if (kj < ki) return passes_first(j, i, by_y);
        // Tied keys: the sort's order of the two matters only when the
        // extents lie eps apart to the last bit.
        const bool a = passes_first(i, j, by_y), b = passes_first(j, i, by_y);
        if (a == b) return a;
        return rank(by_y)[i] < rank(by_y)[j] ? a : b;
    }

    // The pair as the box sweeps along x and along y answer it: 0 when
    // neither finds that it may meet, 1 when both do, -1 when only one
    // does (their extents lie eps apart to the last bit).
    int test(std::size_t i, std::size_t j) {
        if (follow(i, j)) return 0;
        const bool px = passes(i, j, false), py = passes(i, j, true);
        if (!px && !py) return 0;
        if (!meet(i, j)) return 0;
        return px && py ? 1 : -1;
    }

    // Whether box_sweep along x (along y with `by_y`), its segments
    // reaching `reach` beyond their greatest coordinate, passes more than
    // `budget` pairs when it finds none that may meet. With all keys
    // finite, the pairs of a segment are those whose key is at most its
    // reach, less those before it and itself; summed over the segments that
    // asks for the keys in order only, not for the sort's order of ties.
    bool exceeds(bool by_y, double reach, std::size_t budget) {
        if (m * (m - 1) / 2 <= budget) return false;
        for (std::size_t i = 0; i < m; ++i)
            if (!std::isfinite(least(i, by_y)) || !std::isfinite(greatest(i, by_y) + reach)) {
                // A key or a reach not a number: counted in the sort's own
                // order, as the sweep counts.
                std::size_t passed = 0;
                const auto& keyed = sorted(by_y);
                for (std::size_t k = 0; k < m; ++k) {
                    const double to = greatest(keyed[k].second, by_y) + reach;
                    for (std::size_t l = k + 1; l < m && keyed[l].first <= to; ++l)
                        if (++passed > budget) return true;
                }
                return false;
            }
        std::vector<double>& keys = mem_.keys;
        std::vector<double>& reaches = mem_.reaches;
        keys.resize(m);
        reaches.resize(m);
        for (std::size_t i = 0; i < m; ++i) {
            keys[i] = least(i, by_y);
            reaches[i] = greatest(i, by_y) + reach;
        }
        sort_values(keys);
        sort_values(reaches);
        // Each reach's count of keys at most it, the reaches in order.
        std::uint64_t passed = 0;
        std::size_t at = 0;
        for (const double to : reaches) {
            while (at < m && keys[at] <= to) ++at;
            passed += at;
        }
        return passed - static_cast<std::uint64_t>(m) * (m + 1) / 2 > budget;
    }

    double greatest(std::size_t i, bool by_y) const {
        return by_y ? std::max(r[i].y, r[i + 1].y) : std::max(r[i].x, r[i + 1].x);
    }

    // The segments by their least coordinate along x (along y with
    // `by_y`), ties in any order; all keys finite.
    const std::vector<std::pair<double, std::size_t>>& by_least(bool by_y) {
        if (!has_by_least_[by_y]) {
            order_by(
                m, [&](std::size_t i) { return least(i, by_y); }, [](std::size_t) { return 0.0; }, mem_.order);
            std::vector<std::pair<double, std::size_t>>& out = mem_.by_least[by_y];
            out.resize(m);
            for (std::size_t k = 0; k < m; ++k) out[k] = {least(mem_.order[k], by_y), mem_.order[k]};
            has_by_least_[by_y] = true;
        }
        return mem_.by_least[by_y];
    }

private:
    Memory& mem_;
    bool has_sorted_[2] = {false, false};
    bool has_by_least_[2] = {false, false};
    bool has_rank_[2] = {false, false};
    bool has_lines_ = false;
    double far_ = 0.0;
};

// The ordered sweep. Coverage (exact arithmetic; the windows are wider than
// the bounds below, which leaves room for rounding):
// - two segments that cross or touch: the sweep along x keeps the segments
//   that are not vertical in their order along the sweep line (Shamos and
//   Hoey) and tests every pair that comes within three places of each
//   other (a segment has at most two neighbours on the ring, so the first
//   pair of the crossing that does not follow each other is among them);
//   a vertical segment is tested against every segment crossing its span;
// - an end p within eps of a segment B that is as long in x as in y or
//   longer and spans p's x: B crosses p's sweep line within √2·eps of p, so
//   the walk at p along the sweep along x meets it; a segment longer in y:
//   the same along y, whose line holds only such segments;
// - B not spanning p's coordinate: B's nearer end lies within
//   (1 + √2)·eps of p, and the ends are searched in cells.
// A ring that keeps clear of itself puts O(1) segments in each window (two
// that do not follow each other cross a sweep line more than eps apart), so
// the work is n log n; when it grows past a linear bound, something crowds
// the ring and the plain sweep answers instead.
class Ordered {
public:
    // The working arrays, kept by the caller (from ring to ring).
    struct Memory {
        std::vector<std::uint32_t> order;
        SweepLine::Memory line;
    };

    Ordered(Ring& ring, Memory& mem)
        : ring_(ring),
          mem_(mem),
          r_(ring.r),
          open_(ring.open),
          eps_(ring.eps),
          m_(ring.m),
          nv_(open_ ? m_ + 1 : m_),
          budget_(96 * m_ + 4096) {}

    int run() {
        // Coordinates whose differences overflow, or cells too many to
        // count in a double, are left to the plain sweep.
        if (!(eps_ > 0) || !std::isfinite(eps_)) return -1;
        for (const Pt& p : r_)
            if (!(std::fabs(p.x) <= 1e150 && std::fabs(p.y) <= 1e150) || std::fabs(p.x) / eps_ > 1e15) return -1;
        if (int found = sweep(false)) return found;
        if (int found = sweep(true)) return found;
        return near_ends();
    }

private:
    using Pos = SweepLine::Pos;

    // What a segment does at the event of one of its ends.
    enum class At : std::uint8_t { Start, End, Vertical, VerticalFirst };
    // A vertex in the sweep's frame with its segments: one at an open
    // chain's ends, else two.
    struct Event {
        double x, y;
        Pt o[2];  // each segment's other end, in the frame
        std::uint32_t inc[2];
        At at[2];
        std::uint8_t n;
    };

    // The segments at vertex v.
    int incident(std::size_t v, std::uint32_t (&out)[2]) const {
        int n = 0;
        if (v > 0)
            out[n++] = static_cast<std::uint32_t>(v - 1);
        else if (!open_)
            out[n++] = static_cast<std::uint32_t>(m_ - 1);
        if (v < m_) out[n++] = static_cast<std::uint32_t>(v);
        return n;
    }

    bool spend() { return ++steps_ > budget_; }

    int test(std::size_t i, std::size_t j) { return ring_.test(i, j); }

    // Every member of the line crossing it within [lo, hi] tested against
    // the segments `with`, from `at` (in the window) down and up: 1 when
    // one may meet, -1 over the budget.
    int walk(Pos at, double lo, double hi, const std::uint32_t* with, int n) {
        for (Pos d = at; d; SweepLine::prev(d)) {
            if (spend()) return -1;
            if (line_->y(d) < lo) break;
            for (int k = 0; k < n; ++k)
                if (int t = test(with[k], line_->id(d))) return t;
        }
        Pos u = at;
        for (SweepLine::next(u); u; SweepLine::next(u)) {
            if (spend()) return -1;
            if (line_->y(u) > hi) break;
            for (int k = 0; k < n; ++k)
                if (int t = test(with[k], line_->id(u))) return t;
        }
        return 0;
    }

    // The same from the first member at or above lo.
    int walk(double lo, double hi, const std::uint32_t* with, int n) {
        const Pos at = line_->lower_bound(lo);
        if (!at || line_->y(at) > hi) return spend() ? -1 : 0;
        return walk(at, lo, hi, with, n);
    }

    Item item(std::uint32_t s, bool by_y) const {
        Pt a = r_[s], b = r_[s + 1];
        if (by_y) {
            std::swap(a.x, a.y);
            std::swap(b.x, b.y);
        }
        if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
        return {a.x, a.y, b.x, b.y, b.x > a.x ? (b.y - a.y) / (b.x - a.x) : 0.0};
    }

    int sweep(bool by_y) {
        const double reach = 2 * eps_;
        // Along x the line holds every segment that is not vertical (the
        // crossings are looked for there); along y only those at least as
        // long in y as in x (their order is a true order once no crossing
        // was found).
        const bool crossings = !by_y;
        auto member = [&](const Pt& a, const Pt& b) {
            return by_y ? std::fabs(b.y - a.y) >= std::fabs(b.x - a.x) && b.y != a.y : b.x != a.x;
        };
        // The events by the vertices' x in the sweep's frame (those of one
        // x are taken as a group, in any order).
        order_by(
            nv_, [&](std::size_t v) { return by_y ? r_[v].y : r_[v].x; }, [](std::size_t) { return 0.0; }, mem_.order);
        // An event worked out when needed (the memory of an array of them
        // would cost more in fresh pages than the few reads it saves).
        auto event = [&](std::size_t v) {
            Event ev;
            const Pt p = r_[v];
            ev.x = by_y ? p.y : p.x;
            ev.y = by_y ? p.x : p.y;
            ev.n = static_cast<std::uint8_t>(incident(v, ev.inc));
            for (int c = 0; c < ev.n; ++c) {
                const std::uint32_t s = ev.inc[c];
                const Pt o = r_[s == v ? s + 1 : s];  // the segment's other end
                ev.o[c] = by_y ? Pt{o.y, o.x} : o;
                if (!member(p, o))
                    ev.at[c] = s == v ? At::VerticalFirst : At::Vertical;
                else
                    ev.at[c] = ev.o[c].x > ev.x ? At::Start : At::End;
            }
            return ev;
        };
        const std::vector<std::uint32_t>& order = mem_.order;
        auto fx = [&](std::size_t k) { return by_y ? r_[order[k]].y : r_[order[k]].x; };
        SweepLine line(m_, &x_, mem_.line);
        line_ = &line;
        for (std::size_t g = 0; g < nv_;) {
            x_ = fx(g);
            std::size_t e = g;
            while (e < nv_ && fx(e) == x_) ++e;
            // Segments starting here join those passing and ending here;
            // each end is walked once, from one of its segments; then the
            // segments ending here leave.
            for (std::size_t k = g; k < e; ++k) {
                const Event ev = event(order[k]);
                for (int c = 0; c < ev.n; ++c) {
                    if (ev.at[c] != At::Start) continue;
                    // Next to the end's other segment where that is on the
                    // line already: the search starts beside it.
                    const std::uint32_t other = ev.n < 2 ? SweepLine::NONE : ev.inc[1 - c];
                    // Its left end is this one.
                    const Pt o = ev.o[c];
                    const Item it{ev.x, ev.y, o.x, o.y, (o.y - ev.y) / (o.x - ev.x)};
                    if (int found = insert(ev.inc[c], it, other, crossings)) return found;
                }
            }
            for (std::size_t k = g; k < e; ++k) {
                const Event ev = event(order[k]);
                const double lo = ev.y - reach, hi = ev.y + reach;
                int found = 0;
                if (line.has(ev.inc[0]))
                    found = walk(line.find(ev.inc[0]), lo, hi, ev.inc, ev.n);
                else if (ev.n > 1 && line.has(ev.inc[1]))
                    found = walk(line.find(ev.inc[1]), lo, hi, ev.inc, ev.n);
                else
                    found = walk(lo, hi, ev.inc, ev.n);
                if (found) return found;
                // A vertical segment, once (from its first point), against
                // every segment crossing its span.
                if (crossings)
                    for (int c = 0; c < ev.n; ++c)
                        if (ev.at[c] == At::VerticalFirst) {
                            const Item v = item(ev.inc[c], false);
                            if (int f = walk(v.y0 - reach, v.y1 + reach, &ev.inc[c], 1)) return f;
                        }
            }
            for (std::size_t k = g; k < e; ++k) {
                const Event ev = event(order[k]);
                for (int c = 0; c < ev.n; ++c)
                    if (ev.at[c] == At::End)
                        if (int found = remove(ev.inc[c], crossings)) return found;
            }
            g = e;
        }
        line_ = nullptr;
        return 0;
    }

    bool follows(std::uint32_t i, std::uint32_t j) const { return ring_.follow(i, j); }

    // Crossings (Shamos and Hoey, with the ring's neighbours stepped over):
    // every member's pair with its partner, the first member above it that
    // does not follow it on the ring, is tested when they become partners.
    // A segment follows at most two others, so a partner lies within three
    // places, and among the segments through a crossing the first two that
    // do not follow each other are partners.
    int insert(std::uint32_t s, const Item& it, std::uint32_t after, bool crossings) {
        const Pos at = line_->insert(s, it, after);
        if (!crossings) return 0;
        std::uint32_t above[3], below[3];
        const auto [na, nb] = around(at, above, below);
        // s's own partner
        for (int k = 0; k < na; ++k)
            if (!follows(s, above[k])) {
                if (int found = tested(s, above[k])) return found;
                break;
            }
        // s is the new partner of those below with only their own neighbours between
        for (int k = 0; k < nb; ++k)
            if (!follows(below[k], s) && only_neighbours(below[k], below, k))
                if (int found = tested(below[k], s)) return found;
        return 0;
    }

    int remove(std::uint32_t s, bool crossings) {
        const Pos at = line_->find(s);
        if (crossings) {
            std::uint32_t above[3], below[3];
            const auto [na, nb] = around(at, above, below);
            // Those whose partner s was get the next one above it.
            for (int k = 0; k < nb; ++k) {
                if (follows(below[k], s) || !only_neighbours(below[k], below, k)) continue;
                for (int j = 0; j < na; ++j)
                    if (!follows(below[k], above[j])) {
                        if (int found = tested(below[k], above[j])) return found;
                        break;
                    }
            }
        }
        line_->erase(at);
        return 0;
    }

    // Up to three members above and below a place, nearest first.
    std::pair<int, int> around(Pos at, std::uint32_t (&above)[3], std::uint32_t (&below)[3]) const {
        int na = 0, nb = 0;
        Pos u = at, d = at;
        for (SweepLine::next(u); na < 3 && u; SweepLine::next(u)) above[na++] = line_->id(u);
        for (SweepLine::prev(d); nb < 3 && d; SweepLine::prev(d)) below[nb++] = line_->id(d);
        return {na, nb};
    }

    // Whether the members between below[k] and the place (below[0..k-1])
    // all follow below[k].
    bool only_neighbours(std::uint32_t s, const std::uint32_t (&below)[3], int k) const {
        for (int j = 0; j < k; ++j)
            if (!follows(s, below[j])) return false;
        return true;
    }

    int tested(std::uint32_t i, std::uint32_t j) {
        if (spend()) return -1;
        return test(i, j);
    }

    // Ends within (1 + √2)·eps of each other, by columns 3·eps wide: every
    // pair of their segments. Sorted by column and y, each end meets the
    // later ends of its own column up to 3·eps above it and those of the
    // next column within 3·eps of its y, whose window moves up with it.
    int near_ends() {
        const double cell = 3 * eps_;
        struct End {
            double col;
            Pt p;
            std::uint32_t v;
        };
        order_by(
            nv_, [&](std::size_t v) { return std::floor(r_[v].x / cell); }, [&](std::size_t v) { return r_[v].y; },
            mem_.order);
        std::vector<End> by(nv_);
        for (std::size_t k = 0; k < nv_; ++k) {
            const std::uint32_t v = mem_.order[k];
            by[k] = {std::floor(r_[v].x / cell), r_[v], v};
        }
        std::uint32_t ia[2], ib[2];
        auto pair = [&](const End& a, const End& b) {
            if (std::fabs(a.p.x - b.p.x) > cell || std::fabs(a.p.y - b.p.y) > cell) return 0;
            const int na = incident(a.v, ia), nb = incident(b.v, ib);
            for (int i = 0; i < na; ++i)
                for (int j = 0; j < nb; ++j)
                    if (int t = test(ia[i], ib[j])) return t;
            return 0;
        };
        std::size_t next_col = 0;  // the first end of the column after the current one
        std::size_t window = 0;    // in the next column: the first end not below the current window
        for (std::size_t k = 0; k < by.size(); ++k) {
            const End& a = by[k];
            if (k == 0 || by[k - 1].col != a.col) {
                next_col = k;
                while (next_col < by.size() && by[next_col].col == a.col) ++next_col;
                window = next_col;
            }
            for (std::size_t j = k + 1; j < next_col && by[j].p.y <= a.p.y + cell; ++j) {
                if (spend()) return -1;
                if (int t = pair(a, by[j])) return t;
            }
            if (next_col == by.size() || by[next_col].col != a.col + 1) continue;
            while (window < by.size() && by[window].col == a.col + 1 && by[window].p.y < a.p.y - cell) ++window;
            for (std::size_t j = window; j < by.size() && by[j].col == a.col + 1 && by[j].p.y <= a.p.y + cell; ++j) {
                if (spend()) return -1;
                if (int t = pair(a, by[j])) return t;
            }
        }
        return 0;
    }

    Ring& ring_;
    Memory& mem_;
    std::span<const Pt> r_;
    bool open_;
    double eps_;
    std::size_t m_, nv_;
    std::size_t steps_ = 0, budget_;
    double x_ = 0.0;  // where the sweep line stands
    SweepLine* line_ = nullptr;
};

}  // namespace

namespace {

// The pairs of the box sweep along x (along y with `by_y`): each segment
// in its order with those after it whose least coordinate lies within
// `reach` of its greatest. Calls `pair(k, l)` (places in the order) until
// it answers non-zero; -1 when more than `budget` pairs come first.
template <class Pair>
int each_box_pair(Ring& ring, const std::vector<std::pair<double, std::size_t>>& keyed, bool by_y, double reach,
                  std::size_t budget, Pair&& pair) {
    const std::span<const Pt> r = ring.r;
    thread_local std::vector<double> reach_of;  // greatest coordinate + reach, in the order
    reach_of.resize(ring.m);
    for (std::size_t k = 0; k < ring.m; ++k) {
        const std::size_t i = keyed[k].second;
        reach_of[k] = (by_y ? std::max(r[i].y, r[i + 1].y) : std::max(r[i].x, r[i + 1].x)) + reach;
    }
    std::size_t passed = 0;
    for (std::size_t k = 0; k < ring.m; ++k)
        for (std::size_t l = k + 1; l < ring.m && keyed[l].first <= reach_of[k]; ++l) {
            if (++passed > budget) return -1;
            if (int found = pair(k, l)) return found;
        }
    return 0;
}

// box_sweep; with `refuse`, a sweep of more than `budget` pairs answers -1
// before it looks at any pair.
int box_sweep(Ring& ring, bool by_y, std::size_t budget, bool refuse) {
    if (refuse && ring.exceeds(by_y, ring.eps, budget)) return -1;
    const auto& keyed = ring.sorted(by_y);
    const std::span<const Pt> r = ring.r;
    auto v = [&](std::size_t i) { return by_y ? r[i].x : r[i].y; };  // across the sweep
    return each_box_pair(ring, keyed, by_y, ring.eps, budget, [&](std::size_t k, std::size_t l) {
        const std::size_t i = keyed[k].second, j = keyed[l].second;
        if (ring.follow(i, j)) return 0;  // neighbours share their vertex
        const double vlo = std::min(v(i), v(i + 1)) - ring.eps, vhi = std::max(v(i), v(i + 1)) + ring.eps;
        if (std::max(v(j), v(j + 1)) < vlo || std::min(v(j), v(j + 1)) > vhi) return 0;
        return ring.meet(i, j) ? 1 : 0;
    });
}

// Both box sweeps' answers from the pairs along one axis, reached a little
// farther (`far` instead of eps: every pair either sweep passes whose ends
// may meet is among them): 1 or 0 when both agree, -1 when they part or
// when more than `budget` pairs would be looked at.
int both_box_sweeps(Ring& ring, bool by_y, std::size_t budget) {
    const double reach = ring.far();
    if (!std::isfinite(reach)) return -1;
    if (ring.exceeds(by_y, reach, budget)) return -1;
    const auto& keyed = ring.by_least(by_y);
    return each_box_pair(ring, keyed, by_y, reach, budget,
                         [&](std::size_t k, std::size_t l) { return ring.test(keyed[k].second, keyed[l].second); });
}

}  // namespace

int box_sweep(std::span<const Pt> r, bool open, double eps, bool by_y, std::size_t budget) {
    if (r.size() < 2) return 0;
    Ring::Memory mem;
    Ring ring(r, open, eps, mem);
    return box_sweep(ring, by_y, budget, false);
}

int ordered_sweep(std::span<const Pt> r, bool open, double eps) {
    if (r.size() < 2) return 0;
    Ring::Memory mem;
    Ring ring(r, open, eps, mem);
    Ordered::Memory omem;
    return Ordered(ring, omem).run();
}

bool any_pair_may_meet(std::span<const Pt> r, bool open, double eps) {
    if (r.size() < 2) return false;
    thread_local Ring::Memory mem;
    thread_local Ordered::Memory omem;
    Ring ring(r, open, eps, mem);
    const std::size_t budget = 16 * ring.m + 1024;
    // As first written: along x within the budget, else along y within it,
    // else along x without one. A box sweep that keeps within its budget
    // answers for its own filter; when the sweep along x would pass more
    // pairs, both filters' answer, where they agree, is the answer of the
    // sweeps as first written (each of them gives one or the other), found
    // by the pairs along y when they are few, else by the ordered sweep.
    // Only when the filters part do the sweeps go as first written.
    int found = box_sweep(ring, false, budget, true);
    if (found < 0) found = both_box_sweeps(ring, true, budget);
    if (found < 0) found = Ordered(ring, omem).run();
    if (found < 0) found = box_sweep(ring, false, budget, false);
    if (found < 0) found = box_sweep(ring, true, budget, false);
    if (found < 0) found = box_sweep(ring, false, static_cast<std::size_t>(-1), false);
    return found != 0;
}

}  // namespace vm::analysis::clearance
