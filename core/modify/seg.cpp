/*
 * Does the geometry of single line and arc pieces and of chains made from them. A line works from
 * its two end points, an arc from centre, radius, start angle and signed sweep, and most functions
 * branch on that. A position on a piece runs from 0 to 1; on a chain the whole part is the piece
 * index and the fraction the position within it, which is how a nearest position can be handed on
 * to extraction. Intersection picks a routine by the pair of kinds, and its arc cases share one
 * span test. Area and inside tests work on a polygon sampled from the chain.
 */
#include "core/modify/seg.h"

#include <algorithm>
#include <cmath>

#include "core/geom/num.h"
#include "core/model/edit.h"

namespace vm::modify {
namespace {

double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }
double cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
double norm(Pt a) { return std::hypot(a.x, a.y); }
Pt polar(Pt c, double r, double ang) { return {c.x + r * std::cos(ang), c.y + r * std::sin(ang)}; }

// Solves p + r·t = q + s·u with cross products, t and u being the positions on the two lines.
std::vector<Pt> line_line(const Seg& s1, const Seg& s2, bool ext1, bool ext2) {
    const Pt p = s1.a, r = s1.b - s1.a, q = s2.a, s = s2.b - s2.a;
    const double den = cross(r, s);
    const double lr = norm(r), ls = norm(s);
    // Parallel lines give nothing, even when they overlap, since no single point could be
    // returned.
    if (std::fabs(den) < 1e-12 * std::max(1.0, lr * ls)) return {};
    const double t = cross(q - p, s) / den;
    const double u = cross(q - p, r) / den;
    // The touch tolerance is a length; dividing by the line's length turns it into a tolerance on
    // the parameter, so long and short lines reach equally far past their ends.
    const double t1 = std::max(1e-9, TOUCH_TOL / std::max(1e-12, lr));
    const double t2 = std::max(1e-9, TOUCH_TOL / std::max(1e-12, ls));
    if ((ext1 || (-t1 <= t && t <= 1.0 + t1)) && (ext2 || (-t2 <= u && u <= 1.0 + t2))) return {p + r * t};
    return {};
}

std::vector<Pt> line_arc(const Seg& ln, const Seg& arc, bool ext1, bool ext2) {
    const Pt d = ln.b - ln.a, f = ln.a - arc.c;
    const double A = dot(d, d);
    if (A < EPS) return {};
    const double len = std::sqrt(A);
    const double dist_c = std::fabs(cross(d, f)) / len;
    if (dist_c > arc.r + TOUCH_TOL) return {};
    const double B = 2.0 * dot(f, d);
    double ts[2];
    int nt = 0;
    // Near tangency the quadratic would give two almost equal points or none, depending on
    // rounding. The foot of the perpendicular from the centre is taken as the one touch point
    // instead.
    if (std::fabs(dist_c - arc.r) <= TOUCH_TOL) {
        ts[nt++] = -B / (2.0 * A);
    } else {
        const double C = dot(f, f) - arc.r * arc.r;
        const double sq = std::sqrt(std::max(0.0, B * B - 4.0 * A * C));
        ts[nt++] = (-B - sq) / (2.0 * A);
        const double t2 = (-B + sq) / (2.0 * A);
        if (t2 != ts[0]) ts[nt++] = t2;
    }
    const double tol = std::max(1e-9, TOUCH_TOL / len);
    std::vector<Pt> out;
    for (int i = 0; i < nt; ++i) {
        double t = ts[i];
        if (!ext1) {
            if (t < -tol || t > 1.0 + tol) continue;
            // A hit accepted slightly beyond an end is moved onto that end, so the point returned
            // lies on the piece.
            t = std::clamp(t, 0.0, 1.0);
        }
        const Pt pt = ln.a + d * t;
        if (ext2 || in_arc(arc, pt)) out.push_back(pt);
    }
    return out;
}

std::vector<Pt> arc_arc(const Seg& s1, const Seg& s2, bool ext1, bool ext2) {
    const Pt dc = s2.c - s1.c;
    const double D = norm(dc);
    // Concentric circles, equal ones included, give nothing; neither do circles too far apart or
    // one lying inside the other.
    if (D < EPS || D > s1.r + s2.r + TOUCH_TOL || D < std::fabs(s1.r - s2.r) - TOUCH_TOL) return {};
    // The distance from the first centre to the common chord, with h as half that chord. Two radii
    // of 5 with centres 6 apart give a = 3 and h = 4.
    const double a = (s1.r * s1.r - s2.r * s2.r + D * D) / (2.0 * D);
    const double h = std::sqrt(std::max(0.0, s1.r * s1.r - a * a));
    const Pt m = s1.c + dc * (a / D);
    const Pt off = Pt{dc.y, -dc.x} * (h / D);
    std::vector<Pt> out;
    const auto take = [&](Pt p) {
        if ((ext1 || in_arc(s1, p)) && (ext2 || in_arc(s2, p))) out.push_back(p);
    };
    take(m + off);
    if (h > 1e-9) take(m - off);
    return out;
}

// Points of a closed chain for the area and inside tests: the start of each
// straight piece and k points per arc (k from the sweep and a step).
Path outline(const std::vector<Seg>& segs, double step) {
    const auto points = [step](const Seg& s) {
        return s.is_arc() ? std::max(2, static_cast<int>(std::fabs(s.sw) / step)) : 1;
    };
    std::size_t total = 1;  // room for the closing point the callers add
    for (const Seg& s : segs) total += static_cast<std::size_t>(points(s));
    Path poly;
    poly.reserve(total);
    for (const Seg& s : segs) {
        if (!s.is_arc()) {
            poly.push_back(s.start());
            continue;
        }
        const int k = points(s);
        // The arc's own end is left out because the next piece's start supplies it.
        for (int i = 0; i < k; ++i) poly.push_back(s.point_at(static_cast<double>(i) / k));
    }
    return poly;
}

}  // namespace

Pt Seg::start() const { return is_arc() ? polar(c, r, a0) : a; }

Pt Seg::end() const { return is_arc() ? polar(c, r, a0 + sw) : b; }

double Seg::length() const { return is_arc() ? std::fabs(sw) * r : norm(b - a); }

Pt Seg::point_at(double t) const { return is_arc() ? polar(c, r, a0 + sw * t) : a + (b - a) * t; }

// Position of the point's projection on the piece. Unclamped, a line may give values outside 0 to
// 1, while an arc gives zero or more, measured along its sweep.
double Seg::param(Pt p, bool clamp) const {
    double t = 0.0;
    if (!is_arc()) {
        const Pt d = b - a;
        const double q = dot(d, d);
        t = q < EPS ? 0.0 : dot(p - a, d) / q;
    } else {
        double ang = std::atan2(p.y - c.y, p.x - c.x) - a0;
        // The angle is wrapped in the direction of the sweep so that it shares its sign. With
        // start 0 and sweep -π/2, a point at -π/4 gives 0.5.
        ang = sw >= 0.0 ? num::fmod_floor(ang, TWO_PI) : -num::fmod_floor(-ang, TWO_PI);
        t = std::fabs(sw) <= EPS ? 0.0 : ang / sw;
        // A point in the gap of an open arc goes to the end nearer by angle; plain clamping would
        // send it to the far end. With start 0 and sweep π/2, a point at -π/4 gives t = 3.5, which
        // is 5π/4 past the end but π/4 before the start, so the result is 0.
        if (clamp && std::fabs(sw) < TWO_PI - 1e-9 && t > 1.000000001) {
            const double past = (t - 1.0) * std::fabs(sw);
            const double before = TWO_PI - t * std::fabs(sw);
            t = past <= before ? 1.0 : 0.0;
        }
    }
    return clamp ? std::clamp(t, 0.0, 1.0) : t;
}

double Seg::dist(Pt p) const { return geom::dist(p, point_at(param(p))); }

Seg Seg::sub(double t0, double t1) const {
    if (!is_arc()) return line(point_at(t0), point_at(t1));
    return arc(c, r, a0 + sw * t0, sw * (t1 - t0));
}

double Seg::bulge() const { return is_arc() ? std::tan(sw / 4.0) : 0.0; }

Seg Seg::reversed() const { return is_arc() ? arc(c, r, a0 + sw, -sw) : line(b, a); }

bool in_arc(const Seg& s, Pt p) {
    const double asw = std::fabs(s.sw);
    if (asw >= TWO_PI - 1e-9) return true;
    const double tol = std::max(1e-9, 1e-6 / std::max(1e-12, asw * s.r));
    const double t = s.param(p, false);
    // The parameter wraps, so a point just before the start shows up near 2π / asw rather than
    // below 0; the second test accepts it within the same tolerance.
    return t <= 1.0 + tol || TWO_PI / asw - t <= tol;
}

std::vector<Pt> intersect(const Seg& s1, const Seg& s2, bool ext1, bool ext2) {
    if (!s1.is_arc() && !s2.is_arc()) return line_line(s1, s2, ext1, ext2);
    if (!s1.is_arc()) return line_arc(s1, s2, ext1, ext2);
    // The line must come first, so the pieces are swapped and their extension flags with them.
    if (!s2.is_arc()) return line_arc(s2, s1, ext2, ext1);
    return arc_arc(s1, s2, ext1, ext2);
}

double nearest_T(const std::vector<Seg>& segs, Pt p) {
    double best = 0.0, best_d = 0.0;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const double t = segs[i].param(p);
        const double d = geom::dist(p, segs[i].point_at(t));
        // The strict comparison keeps the earlier piece on a tie, so the seam of a closed chain
        // gives 0 and not the number of pieces. An empty chain also gives 0.
        if (i == 0 || d < best_d) {
            best_d = d;
            best = static_cast<double>(i) + t;
        }
    }
    return best;
}

// Cuts out the part of the chain between two chain positions, in order; it does not wrap past the
// end, so T0 at or above T1 gives an empty result.
std::vector<Seg> extract(const std::vector<Seg>& segs, double T0, double T1) {
    std::vector<Seg> out;
    const long n = static_cast<long>(segs.size());
    const long first = std::max(0L, static_cast<long>(std::floor(T0)));
    // Rounding up and stepping back keeps a whole T1 from opening another piece: 0.5 to 2 takes
    // the second half of piece 0 and all of piece 1.
    const long last = std::min(n - 1, static_cast<long>(std::ceil(T1)) - 1);
    for (long i = first; i <= last; ++i) {
        const double lo = std::max(0.0, T0 - static_cast<double>(i));
        const double hi = std::min(1.0, T1 - static_cast<double>(i));
        if (hi - lo <= 1e-9) continue;
        Seg piece = segs[static_cast<std::size_t>(i)].sub(lo, hi);
        if (piece.length() > 1e-7) out.push_back(piece);
    }
    return out;
}

Seg offset_seg(const Seg& s, double off) {
    if (!s.is_arc()) {
        const Pt d = s.b - s.a;
        const double len = norm(d);
        if (len < EPS) throw EditError(std::string(ZERO_PIECE_MSG));
        // The normal points left of the direction of travel, so a positive offset moves the line
        // to the left.
        const Pt n = Pt{-d.y, d.x} * (off / len);
        return Seg::line(s.a + n, s.b + n);
    }
    // Left of a counter-clockwise arc is towards its centre. Radius 5 with offset 2 therefore
    // gives 3, or 7 when the arc runs clockwise.
    const double nr = s.sw > 0.0 ? s.r - off : s.r + off;
    if (nr <= 1e-7) throw EditError("Odsunięcie większe niż promień łuku — łuk zanika.");
    return Seg::arc(s.c, nr, s.a0, s.sw);
}

Pt tangent(const Seg& s, bool at_end) {
    if (!s.is_arc()) {
        const Pt d = s.b - s.a;
        const double len = norm(d);
        if (len < EPS) throw EditError(std::string(ZERO_PIECE_MSG));
        return d * (1.0 / len);
    }
    const double ang = at_end ? s.a0 + s.sw : s.a0;
    const Pt v{-std::sin(ang), std::cos(ang)};
    // The vector above points counter-clockwise, so it is turned round for a clockwise sweep to
    // follow the direction of travel.
    return s.sw <= 0.0 ? Pt{-v.x, -v.y} : v;
}

// Arcs enter as chords, so the area of a curved chain is approximate; a half circle is split into
// 31 chords at this step.
double signed_area(const std::vector<Seg>& segs) {
    Path poly = outline(segs, 0.1);
    if (poly.empty()) return 0.0;
    poly.push_back(poly.front());
    return geom::signed_area(poly);
}

bool point_in(const std::vector<Seg>& segs, Pt p) {
    const Path poly = outline(segs, 0.05);
    bool inside = false;
    for (std::size_t i = 0, n = poly.size(); i < n; ++i) {
        const Pt a = poly[i], b = poly[(i + 1) % n];
        // Counting an end as above only when strictly greater makes a ray through a shared vertex
        // count consistently, and it rules out horizontal edges, so the division below never meets
        // a zero height.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x > p.x) inside = !inside;
        }
    }
    return inside;
}

Box seg_bbox(const Seg& s) {
    const Pt p = s.start(), q = s.end();
    Box b{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    if (!s.is_arc()) return b;
    const double lo = std::min(s.a0, s.a0 + s.sw), hi = std::max(s.a0, s.a0 + s.sw);
    const double quarter = std::numbers::pi / 2.0;
    // An arc can reach beyond its end points only at multiples of a quarter turn. From π/4 to 3π/4
    // the loop visits just k = 1, the top of the circle.
    for (long k = static_cast<long>(std::ceil(lo / quarter)); k * quarter <= hi; ++k) {
        const Pt e = polar(s.c, s.r, k * quarter);
        b = {std::min(b.xmin, e.x), std::min(b.ymin, e.y), std::max(b.xmax, e.x), std::max(b.ymax, e.y)};
    }
    return b;
}

// Sweeps the boxes by left edge to list the index pairs whose boxes overlap or lie within pad of
// each other on both axes. Each pair appears once, smaller index first, in sweep order rather than
// sorted by index.
std::vector<std::pair<std::size_t, std::size_t>> pairs(const std::vector<Box>& boxes, double pad) {
    std::vector<std::size_t> order(boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return boxes[x].xmin < boxes[y].xmin; });
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::vector<std::size_t> active;
    for (std::size_t i : order) {
        const Box& bi = boxes[i];
        // Left edges only grow from here on, so a box that ends too far left of this one cannot
        // meet a later one either and can be dropped for good.
        std::erase_if(active, [&](std::size_t j) { return boxes[j].xmax + pad < bi.xmin; });
        for (std::size_t j : active) {
            const Box& bj = boxes[j];
            if (bj.ymax + pad >= bi.ymin && bi.ymax + pad >= bj.ymin) out.emplace_back(std::min(i, j), std::max(i, j));
        }
        active.push_back(i);
    }
    return out;
}

}  // namespace vm::modify
