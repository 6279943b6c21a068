// The hatch-line generator: each line family of a scaled pattern is cut by
// the even-odd region of the rings and rendered into dashes, gaps and dots.
//
// Per family, every ring vertex gets its position across the lines measured
// in line distances (s) and along them (t). An edge crosses line k exactly
// when one of its ends has s > k (the half-open rule of the even-odd point
// test, so a line through a vertex is counted once or twice, never wrongly).
// The crossings are bucketed per line in two passes (count, then fill), each
// line's crossings are sorted, and consecutive pairs are the pieces inside the
// region. Work is proportional to edges + crossings, not lines x edges.
//
// Nothing here can run away on hostile input: the number of lines per family
// is capped by the density test before any work, the crossings are counted
// before they are stored, and segments are counted while they are produced,
// inside the dash rendering too, with an up-front check of how many whole dash
// cycles a piece spans, so a pattern of microscopic dashes stops at the cap;
// the marks of a long dash list that end before a piece are skipped by
// bisection, so walking the list costs no more than the dashes drawn.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "core/geom/geom.h"
#include "core/model/hatch.h"

namespace vm::hatch {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

// A family whose offset is this close to parallel to its direction (relative
// to the offset's length) has all its lines on top of each other: it is left
// out. A zero offset is not "parallel" but a line distance of 0: too dense.
constexpr double PARALLEL_REL = 1e-12;

// Smallest line distance a family may have, mm.
constexpr double MIN_DISTANCE = 1e-9;

// A dash list shorter than this is drawn as a continuous line.
constexpr double MIN_DASH_CYCLE = 1e-9;

// Pieces of lines inside the region are buffered per family; a region so
// intricate that a family's lines cross its outline more often than this
// (relative to the segment cap) counts as too dense rather than filling memory.
constexpr std::size_t PIECES_PER_SEGMENT_CAP = 16;

// Largest position across the lines (in line distances) met next to the
// region; far below the range where whole line indices stop being exact.
constexpr double MAX_POSITION = 1e9;

enum class Stop { too_dense, failed };

struct Halt {
    Stop why;
};

// A dash or dot of the dash list: start within the cycle and length (0 = dot).
struct Mark {
    double pos;
    double len;
};

struct DashPlan {
    bool continuous = true;
    double cycle = 0.0;
    std::vector<Mark> marks;  // in order along the cycle; gaps are implicit
};

DashPlan plan_dashes(const std::vector<double>& dashes) {
    DashPlan p;
    double pos = 0.0;
    for (double d : dashes) {
        if (d >= 0.0) p.marks.push_back({pos, d});
        pos += std::fabs(d);
    }
    p.cycle = pos;
    p.continuous = dashes.empty() || pos < MIN_DASH_CYCLE;
    return p;
}

using geom::finite;

class Generator {
public:
    Generator(const Paths& rings, std::size_t cap, std::vector<Segment>& out) : rings_(rings), cap_(cap), out_(out) {
        for (const Path& r : rings)
            for (const Pt& p : r)
                if (!finite(p)) throw Halt{Stop::failed};
        boxes_.reserve(rings.size());
        for (const Path& r : rings) {
            Box rb;
            if (!r.empty()) rb = {r[0].x, r[0].y, r[0].x, r[0].y};
            for (const Pt& p : r) {
                rb = {std::min(rb.xmin, p.x), std::min(rb.ymin, p.y), std::max(rb.xmax, p.x), std::max(rb.ymax, p.y)};
            }
            boxes_.push_back(rb);
        }
        const Box b = geom::bbox_of_paths(rings);
        diag_ = std::hypot(b.xmax - b.xmin, b.ymax - b.ymin);
        centre_ = {(b.xmin + b.xmax) / 2.0, (b.ymin + b.ymax) / 2.0};
    }

    void family(const LineFamily& f) {
        if (!std::isfinite(f.angle) || !finite(f.base) || !finite(f.offset)) throw Halt{Stop::failed};
        for (double d : f.dashes)
            if (!std::isfinite(d)) throw Halt{Stop::failed};

        u_ = {std::cos(f.angle * DEG), std::sin(f.angle * DEG)};
        n_ = {-u_.y, u_.x};
        const Pt v = f.offset;
        dist_ = v.x * n_.x + v.y * n_.y;
        const double vlen = std::hypot(v.x, v.y);
        if (vlen > 0.0 && std::fabs(dist_) <= PARALLEL_REL * vlen) return;  // refused: lines coincide
        if (!(std::fabs(dist_) >= MIN_DISTANCE) || diag_ / std::fabs(dist_) > MAX_LINES) throw Halt{Stop::too_dense};

        // Move the origin by whole offsets next to the region: the same lines
        // with the same dash phases, but small numbers for the line indices
        // however far away the pattern's base point lies.
        const Pt o0 = f.base + ORIGIN_SHIFT;
        const double kc = std::round(((centre_.x - o0.x) * n_.x + (centre_.y - o0.y) * n_.y) / dist_);
        origin_ = o0 + v * kc;
        if (!finite(origin_)) throw Halt{Stop::failed};
        along_ = v.x * u_.x + v.y * u_.y;
        across_ = n_ * (1.0 / dist_);
        dashes_ = plan_dashes(f.dashes);
        if (!dashes_.continuous && dashes_.marks.empty()) return;  // only gaps: nothing to draw

        cut();
    }

private:
    // Position of a point across the family's lines (in line distances) and
    // along them.
    double across(Pt p) const { return (p.x - origin_.x) * across_.x + (p.y - origin_.y) * across_.y; }
    double along(Pt p) const { return (p.x - origin_.x) * u_.x + (p.y - origin_.y) * u_.y; }

    // A ring vertex as the passes see it: its position across the lines and
    // the first line index not below it.
    struct Across {
        Pt p;
        double s;
        std::int64_t c;
    };

    // ceil for the bounded positions met here (the density test keeps them
    // within a few ten thousand), without a library call per vertex.
    static std::int64_t ceil_index(double s) {
        const auto t = static_cast<std::int64_t>(s);
        return s > static_cast<double>(t) ? t + 1 : t;
    }

    Across at_vertex(Pt p) const {
        const double s = across(p);
        return {p, s, ceil_index(s)};
    }

    // Calls fn(a, b) for every edge of the rings that may cross a line, the
    // last point joined to the first (a zero-length edge when it is closed),
    // when the edge crosses one. Edge a-b crosses line k when exactly one end
    // has s > k, i.e. for min(a.c, b.c) <= k < max(a.c, b.c).
    template <typename Fn>
    void for_each_crossing_edge(Fn&& fn) const {
        for (std::size_t i : active_) {
            const Path& r = rings_[i];
            if (r.empty()) continue;
            Across a = at_vertex(r.back());
            for (const Pt& q : r) {
                const Across b = at_vertex(q);
                if (a.c != b.c) fn(a, b);
                a = b;
            }
        }
    }

    // The crossings of the region's outline with the family's lines, bucketed
    // per line, then the pieces between them.
    void cut() {
        // Rings whose box lies between two neighbouring lines cross none
        // (the box's span across the lines is widened against rounding).
        active_.clear();
        double smin = std::numeric_limits<double>::infinity();
        double smax = -smin;
        for (std::size_t i = 0; i < rings_.size(); ++i) {
            const Box& b = boxes_[i];
            double lo = std::numeric_limits<double>::infinity();
            double hi = -lo;
            for (Pt c : {Pt{b.xmin, b.ymin}, Pt{b.xmax, b.ymin}, Pt{b.xmin, b.ymax}, Pt{b.xmax, b.ymax}}) {
                const double sc = across(c);
                lo = std::min(lo, sc);
                hi = std::max(hi, sc);
            }
            const double pad = 1e-9 * (1.0 + std::fabs(lo) + std::fabs(hi));
            lo -= pad;
            hi += pad;
            if (!std::isfinite(lo) || !std::isfinite(hi)) throw Halt{Stop::failed};
            if (std::ceil(lo) >= hi) continue;
            active_.push_back(i);
            smin = std::min(smin, lo);
            smax = std::max(smax, hi);
        }
        if (active_.empty()) return;
        // Next to the region the positions are a few ten thousand at most;
        // more means the origin could not be moved there precisely (a base
        // point near the limits of the number range): the generator gives up.
        if (std::fabs(smin) > MAX_POSITION || std::fabs(smax) > MAX_POSITION) throw Halt{Stop::failed};
        const double k0 = std::ceil(smin), k1 = std::ceil(smax) - 1.0;
        if (k1 < k0) return;
        // The density test bounds this; the check keeps the integer casts safe.
        if (k1 - k0 > 4.0 * MAX_LINES) throw Halt{Stop::too_dense};
        const auto kmin = static_cast<std::int64_t>(k0);
        const auto nlines = static_cast<std::size_t>(k1 - k0) + 1;

        // Pass 1: how many crossings per line (difference array over ranges).
        std::vector<std::int64_t> start(nlines + 1, 0);
        for_each_crossing_edge([&](const Across& a, const Across& b) {
            start[static_cast<std::size_t>(std::min(a.c, b.c) - kmin)] += 1;
            start[static_cast<std::size_t>(std::max(a.c, b.c) - kmin)] -= 1;
        });
        std::int64_t running = 0, total = 0;
        for (std::size_t k = 0; k < nlines; ++k) {
            running += start[k];
            start[k] = total;
            total += running;
        }
        start[nlines] = total;
        if (static_cast<std::size_t>(total) / 2 > PIECES_PER_SEGMENT_CAP * cap_) throw Halt{Stop::too_dense};
        if (dashes_.continuous) out_.reserve(std::min(cap_, out_.size() + static_cast<std::size_t>(total) / 2));

        // Pass 2: the crossings' positions along their lines.
        std::vector<double> cross(static_cast<std::size_t>(total));
        std::vector<std::int64_t> cursor(start.begin(), start.end() - 1);
        for_each_crossing_edge([&](const Across& a, const Across& b) {
            const double ta = along(a.p), tb = along(b.p);
            for (std::int64_t k = std::min(a.c, b.c), end = std::max(a.c, b.c); k < end; ++k) {
                const double f = (static_cast<double>(k) - a.s) / (b.s - a.s);
                cross[static_cast<std::size_t>(cursor[static_cast<std::size_t>(k - kmin)]++)] = ta + f * (tb - ta);
            }
        });

        // Per line: sorted crossings, pairs of them inside the region.
        for (std::size_t k = 0; k < nlines; ++k) {
            auto first = cross.begin() + start[k], last = cross.begin() + start[k + 1];
            std::sort(first, last);
            const double line = static_cast<double>(kmin + static_cast<std::int64_t>(k));
            for (auto it = first; it + 1 < last; it += 2) {
                if (*(it + 1) > *it) piece(line, *it, *(it + 1));
            }
        }
    }

    // The point of line k at position t along the family's direction.
    Pt at(double k, double t) const { return origin_ + n_ * (k * dist_) + u_ * t; }

    void emit(Pt a, Pt b) {
        if (out_.size() >= cap_) throw Halt{Stop::too_dense};
        out_.push_back({a, b});
    }

    // One piece [t0, t1] of line k inside the region, rendered into its dashes;
    // the dash list starts at the line's origin (origin + k · offset).
    void piece(double k, double t0, double t1) {
        if (dashes_.continuous) {
            emit(at(k, t0), at(k, t1));
            return;
        }
        const double shift = k * along_;  // where the line's origin lies along t
        const double x0 = t0 - shift, x1 = t1 - shift;
        const double L = dashes_.cycle;
        const double c0 = std::floor(x0 / L), c1 = std::floor(x1 / L);
        const double cycles = c1 - c0 + 1.0;
        if (!std::isfinite(cycles)) throw Halt{Stop::failed};
        // Every whole cycle inside the piece yields all its marks: when those
        // alone pass the cap, stop before rendering a single one.
        const double room = static_cast<double>(cap_ - out_.size());
        if ((cycles - 2.0) * static_cast<double>(dashes_.marks.size()) > room) throw Halt{Stop::too_dense};
        const auto n = static_cast<std::int64_t>(cycles);
        // In the first cycle, skip by bisection the marks that end before the
        // piece starts: a foreign dash list of millions of entries must not be
        // walked once per piece. The margin leaves the marks at the piece's
        // start (within rounding) to the exact tests below.
        const auto& marks = dashes_.marks;
        const double slack = 1e-9 * L + 1e-12 * (std::fabs(x0) + std::fabs(c0 * L));
        const double skip_to = x0 - c0 * L - slack;
        const auto first = std::partition_point(marks.begin(), marks.end(),
                                                [skip_to](const Mark& m) { return m.pos + m.len < skip_to; });
        for (std::int64_t i = 0; i < n; ++i) {
            const double base = (c0 + static_cast<double>(i)) * L;
            for (auto it = i == 0 ? first : marks.begin(); it != marks.end(); ++it) {
                const Mark& m = *it;
                const double a = base + m.pos;
                if (a > x1) return;
                if (m.len == 0.0) {
                    if (a >= x0) emit(at(k, a + shift), at(k, a + shift));
                } else {
                    const double lo = std::max(a, x0), hi = std::min(a + m.len, x1);
                    if (lo < hi) emit(at(k, lo + shift), at(k, hi + shift));
                }
            }
        }
    }

    const Paths& rings_;
    std::size_t cap_;
    std::vector<Segment>& out_;
    std::vector<Box> boxes_;  // per ring
    double diag_ = 0.0;
    Pt centre_;

    // The current family.
    Pt u_, n_, origin_;
    double dist_ = 0.0;   // signed normal distance between neighbouring lines
    double along_ = 0.0;  // offset's component along the lines
    Pt across_;  // n_ / dist_: positions across the lines in line distances
    DashPlan dashes_;
    std::vector<std::size_t> active_;  // rings that may cross one of the lines
};

}  // namespace

HatchLines generate_lines(const Paths& rings, const Pattern& scaled, std::size_t max_segments) {
    HatchLines r;
    if (rings.empty()) return r;
    try {
        Generator g(rings, max_segments, r.segments);
        for (const LineFamily& f : scaled) g.family(f);
        r.outcome = LinesOutcome::done;
    } catch (const Halt& h) {
        r.segments = {};
        r.outcome = h.why == Stop::too_dense ? LinesOutcome::too_dense : LinesOutcome::failed;
    } catch (const std::bad_alloc&) {
        r.segments = {};
        r.outcome = LinesOutcome::failed;
    } catch (const std::length_error&) {
        r.segments = {};
        r.outcome = LinesOutcome::failed;
    }
    return r;
}

HatchLines hatch_lines(const Paths& loops, std::string_view pattern, double scale, double angle,
                       const std::optional<Pattern>& base) {
    const Paths rings = rings_of(loops);
    if (rings.empty()) return {};
    std::optional<Pattern> p = scaled_pattern(pattern, scale, angle, base);
    if (!p) return {};
    return generate_lines(rings, *p);
}

}  // namespace vm::hatch
