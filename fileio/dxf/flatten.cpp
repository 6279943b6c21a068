/*
 * Turns DXF entities into point lists whose chords keep within a sagitta. The entity overload of
 * flatten() picks the route: arcs and bulges are stepped evenly by arc_step, ellipses are split
 * through an explicit stack, and splines become a Nurbs whose non-empty knot spans are rewritten
 * as Bézier pieces and halved until flat. Size is checked before a curve is subdivided and point
 * counts while or before points are added; failures leave through fail as a DxfError.
 * Nurbs::flatten validates its own data, whereas Nurbs::point indexes the knots directly and needs
 * valid data beforehand.
 */
#include "fileio/dxf/flatten.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "core/geom/geom.h"
#include "core/geom/num.h"

namespace vm::dxf {
namespace {

// Sizes the fixed arrays of flatten_bezier, blossom and basis, which hold degree + 1 entries;
// validate() refuses higher degrees, so raising one limit means raising both.
constexpr int MAX_DEGREE = 30;

[[noreturn]] void fail(const std::string& what) { throw DxfError("Nie można spłaszczyć krzywej: " + what + "."); }

// NaN, infinity, zero and negative values also end up as MIN_SAGITTA, so later divisions by the
// sagitta have a positive finite divisor.
double sag_of(double s) { return (std::isfinite(s) && s > MIN_SAGITTA) ? s : MIN_SAGITTA; }

void check_count(std::size_t n) {
    if (n > MAX_FLATTEN_POINTS) fail("zbyt wiele punktów");
}

// Curves far larger than the sagitta would need millions of points: refused
// before any work (1e10 sagittas is 100 km at 0.01 mm).
void check_size(double size, double sag) {
    // Written as a negated comparison so that a NaN size is refused too.
    if (!(size <= 1e10 * sag)) fail("krzywa zbyt duża względem dokładności");
}

// The same for a count still held as a real (it may be far beyond any integer).
void check_count(std::size_t have, double more) {
    // The min keeps the unsigned subtraction from wrapping when the list is already full. With
    // 3,999,990 points held, 10 more pass and 11 fail. NaN fails as well, so callers may cast the
    // count to int afterwards.
    if (!(more <= static_cast<double>(MAX_FLATTEN_POINTS - std::min(have, MAX_FLATTEN_POINTS)))) fail("zbyt wiele punktów");
}

// Distance of p from the segment a-b.
double seg_dist(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 d = b - a;
    const double l2 = dot(d, d);
    // A chord whose ends coincide has no direction; the plain distance avoids dividing by zero.
    if (!(l2 > 0.0)) return length(p - a);
    double t = dot(p - a, d) / l2;
    // Without the clamp a control point lying beyond an end, on the chord's extension, would
    // measure as zero and a curve that overshoots would pass as flat.
    t = std::clamp(t, 0.0, 1.0);
    return length(p - (a + d * t));
}

// A point in homogeneous form (x w, y w, z w, w).
struct H {
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
    Vec3 point() const { return {x / w, y / w, z / w}; }
};
// Blends w along with the coordinates, so the heavier point pulls harder: x = 0 with w = 1 and x =
// 4 with w = 3 are held as (0, 1) and (12, 3), the middle is (6, 2), and its point is x = 3.
H lerp(const H& a, const H& b, double t) {
    const double s = 1.0 - t;
    return {a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t, a.w * s + b.w * t};
}

// Chords of a Bézier piece in homogeneous form (first point excluded): the
// piece is split in halves until every control point lies within the
// sagitta of the chord. The curve lies in the convex hull of its control
// points (weights are positive), so the chord then stays within the sagitta
// of the curve.
void flatten_bezier(const H* cp, std::size_t n, double sag, std::vector<Vec3>& out, int depth) {
    const Vec3 a = cp[0].point();
    const Vec3 b = cp[n - 1].point();
    bool flat = true;
    // The depth cap ends the recursion where rounding keeps a piece from ever testing flat; the
    // piece is then accepted as it is. A piece of degree 1 has no inner control points and is flat
    // at once.
    if (depth < 40) {
        for (std::size_t i = 1; i + 1 < n && flat; ++i)
            if (seg_dist(cp[i].point(), a, b) > sag) flat = false;
    }
    if (flat) {
        check_count(out.size() + 1);
        out.push_back(b);
        return;
    }
    // de Casteljau at one half: the left piece collects the first points of
    // each level, the right piece the last ones.
    std::array<H, MAX_DEGREE + 1> left, right, work;
    std::copy(cp, cp + n, work.begin());
    // For x values 0, 0, 8, 8 the levels are 0 0 8 8, then 0 4 8, then 2 6, then 4. The left piece
    // becomes 0, 0, 2, 4 and the right one 4, 6, 8, 8, sharing the middle point.
    for (std::size_t level = 0; level < n; ++level) {
        left[level] = work[0];
        right[n - 1 - level] = work[n - 1 - level];
        for (std::size_t i = 0; i + 1 < n - level; ++i) work[i] = lerp(work[i], work[i + 1], 0.5);
    }
    // Left before right keeps the points in curve order; each piece adds only its end, which is
    // where the next one starts.
    flatten_bezier(left.data(), n, sag, out, depth + 1);
    flatten_bezier(right.data(), n, sag, out, depth + 1);
}

// The blossom of span i (U[i] <= t < U[i+1]) at the arguments args
// (de Boor's triangle with one argument per level).
H blossom(const std::vector<H>& cp, const std::vector<double>& U, int p, std::size_t span,
          const std::vector<double>& args) {
    std::array<H, MAX_DEGREE + 1> d;
    // Picks the p + 1 control points that act on this span; span must be at least p or the index
    // wraps.
    for (int k = 0; k <= p; ++k) d[static_cast<std::size_t>(k)] = cp[span - static_cast<std::size_t>(p) + static_cast<std::size_t>(k)];
    for (int r = 1; r <= p; ++r) {
        const double t = args[static_cast<std::size_t>(r - 1)];
        // Runs downwards because d[k - 1] must still hold the previous level when d[k] is
        // overwritten.
        for (int k = p; k >= r; --k) {
            const std::size_t i = span - static_cast<std::size_t>(p) + static_cast<std::size_t>(k);
            const double lo = U[i];
            const double hi = U[i + static_cast<std::size_t>(p + 1 - r)];
            // Coincident knots would divide by zero. For arguments within the span alpha stays in
            // 0..1, so positive weights stay positive and H::point() can divide by them.
            const double alpha = (hi > lo) ? (t - lo) / (hi - lo) : 0.0;
            d[static_cast<std::size_t>(k)] = lerp(d[static_cast<std::size_t>(k - 1)], d[static_cast<std::size_t>(k)], alpha);
        }
    }
    return d[static_cast<std::size_t>(p)];
}

// Multiplies each point by its weight so that linear blending of the results gives the rational
// curve. Weights must be empty or as many as the control points, which validate() checks.
std::vector<H> homogeneous(const Nurbs& n) {
    std::vector<H> cp(n.control.size());
    for (std::size_t i = 0; i < cp.size(); ++i) {
        const double w = n.weights.empty() ? 1.0 : n.weights[i];
        cp[i] = {n.control[i].x * w, n.control[i].y * w, n.control[i].z * w, w};
    }
    return cp;
}

// Repeats each end knot p + 1 times so that the curve starts and ends on its outer control points.
// Five points of degree 3 give 0 0 0 0 0.5 1 1 1 1. The count must exceed p, or the unsigned inner
// count wraps.
std::vector<double> clamped_uniform_knots(std::size_t count, int p) {
    std::vector<double> U;
    const std::size_t inner = count - static_cast<std::size_t>(p) - 1;
    for (int i = 0; i <= p; ++i) U.push_back(0.0);
    for (std::size_t i = 1; i <= inner; ++i) U.push_back(static_cast<double>(i) / static_cast<double>(inner + 1));
    for (int i = 0; i <= p; ++i) U.push_back(1.0);
    return U;
}

// The non-zero basis functions N[span-p..span] of degree p at t.
void basis(const std::vector<double>& U, int p, std::size_t span, double t, double* N) {
    std::array<double, MAX_DEGREE + 1> left{}, right{};
    N[0] = 1.0;
    // Raises the degree by one per pass, in place: each old value is split between two neighbours,
    // with saved carrying the share for the next slot. At degree 1, a quarter of the way into the
    // span, N is 0.75 and 0.25.
    for (int j = 1; j <= p; ++j) {
        left[static_cast<std::size_t>(j)] = t - U[span + 1 - static_cast<std::size_t>(j)];
        right[static_cast<std::size_t>(j)] = U[span + static_cast<std::size_t>(j)] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double den = right[static_cast<std::size_t>(r + 1)] + left[static_cast<std::size_t>(j - r)];
            const double tmp = den != 0.0 ? N[r] / den : 0.0;
            N[r] = saved + right[static_cast<std::size_t>(r + 1)] * tmp;
            saved = left[static_cast<std::size_t>(j - r)] * tmp;
        }
        N[j] = saved;
    }
}

// Returns a span from p to n - 1, where n is the number of control points, so blossom and basis
// can index p knots back and p ahead.
std::size_t find_span(const std::vector<double>& U, int p, std::size_t n, double t) {
    // Last span of the domain holds its end.
    std::size_t lo = static_cast<std::size_t>(p), hi = n - 1;
    if (t >= U[n]) {
        while (hi > lo && !(U[hi] < U[hi + 1])) --hi;
        return hi;
    }
    if (t <= U[lo]) {
        while (lo < hi && !(U[lo] < U[lo + 1])) ++lo;
        return lo;
    }
    // U[s] <= t < U[s+1]
    auto it = std::upper_bound(U.begin() + static_cast<std::ptrdiff_t>(lo), U.begin() + static_cast<std::ptrdiff_t>(n) + 1, t);
    return static_cast<std::size_t>(it - U.begin()) - 1;
}

// Solves a banded system (two diagonals on either side) without pivoting;
// collocation matrices of B-splines need none.
void solve_band(std::vector<std::array<double, 5>>& A, std::vector<Vec3>& b) {
    const std::size_t n = A.size();
    // Slot 2 of a row is its diagonal: row 5, column 4 sits in slot 1. Columns more than two away
    // from the row have no slot, and adding 2 before subtracting keeps the unsigned index from
    // wrapping.
    auto at = [&](std::size_t r, std::size_t c) -> double& { return A[r][c + 2 - r]; };
    for (std::size_t i = 0; i < n; ++i) {
        const double piv = at(i, i);
        // The negated test also catches a NaN pivot.
        if (!(std::abs(piv) > 1e-300)) fail("układ punktów dopasowania jest osobliwy");
        for (std::size_t j = i + 1; j < n && j <= i + 2; ++j) {
            const double f = at(j, i) / piv;
            if (f == 0.0) continue;
            // The pivot row ends at column i + 2, so elimination creates nothing outside the band;
            // exchanging rows would break that.
            for (std::size_t c = i; c < n && c <= i + 2; ++c) at(j, c) -= f * at(i, c);
            b[j] = b[j] - b[i] * f;
        }
    }
    // Back substitution overwrites b with the solution from the last row up, since each row needs
    // the two already solved below it. A has been reduced by then and cannot be reused.
    for (std::size_t ii = n; ii-- > 0;) {
        Vec3 s = b[ii];
        for (std::size_t c = ii + 1; c < n && c <= ii + 2; ++c) s = s - b[c] * at(ii, c);
        b[ii] = s * (1.0 / at(ii, ii));
    }
}

}  // namespace

double arc_step(double r, double sagitta) {
    const double s = sag_of(sagitta);
    r = std::abs(r);
    if (!(r > s)) return std::numbers::pi / 2.0;
    // A chord over angle x lies r(1 - cos(x / 2)) from its arc, solved here for x. Radius 10 and
    // sagitta 0.01 give about 0.0895 rad, so a full circle takes 71 chords.
    return std::min(std::numbers::pi / 2.0, 2.0 * std::acos(1.0 - s / r));
}

std::vector<Vec3> flatten_arc(const Ocs& ocs, Vec3 c, double r, double a0, double a1, double sagitta) {
    if (!is_finite(c) || !std::isfinite(r) || !std::isfinite(a0) || !std::isfinite(a1)) fail("liczby spoza zakresu");
    r = std::abs(r);
    // A zero radius gives a single point, so callers cannot count on at least two.
    if (r == 0.0) return {ocs.to_wcs(c)};
    check_size(r, sag_of(sagitta));
    // Brings the sweep into one turn counter-clockwise: from 350 to 10 degrees the difference of
    // -340 becomes 20.
    double sweep = num::fmod_floor(a1 - a0, 360.0);
    // A full circle wraps to 0 and rounding may leave it just short of 360, so both ends of the
    // range count as full.
    const bool full = sweep < 1e-10 || sweep > 360.0 - 1e-10;
    if (full) sweep = 360.0;
    const double sw = sweep * std::numbers::pi / 180.0;
    // The small allowance stops rounding from adding a chord: a ratio of 4.0000000001 still gives
    // 4.
    const double n = std::ceil(sw / arc_step(r, sagitta) - 1e-9);
    check_count(0, n);
    const int count = std::max(1, static_cast<int>(n));
    std::vector<Vec3> out;
    out.reserve(static_cast<std::size_t>(count) + 1);
    const double start = a0 * std::numbers::pi / 180.0;
    for (int i = 0; i <= count; ++i) {
        const double t = start + sw * i / count;
        out.push_back(ocs.to_wcs(Vec3{c.x + r * std::cos(t), c.y + r * std::sin(t), c.z}));
    }
    // Sine and cosine one turn apart may differ in the last bits; copying the first point closes
    // the curve exactly.
    if (full) out.back() = out.front();
    return out;
}

std::vector<Vec3> flatten_ellipse(Vec3 c, Vec3 u, Vec3 v, double t0, double t1, double sagitta) {
    if (!is_finite(c) || !is_finite(u) || !is_finite(v) || !std::isfinite(t0) || !std::isfinite(t1))
        fail("liczby spoza zakresu");
    const double s = sag_of(sagitta);
    check_size(std::max(length(u), length(v)), s);
    double span = t1 - t0;
    // Equal parameters mean the whole ellipse; after wrapping, a span next to 0 or 2π means the
    // same.
    bool full = std::abs(span) < 1e-12;
    if (!full) {
        span = num::fmod_floor(span, 2 * std::numbers::pi);
        if (span < 1e-12 || span > 2 * std::numbers::pi - 1e-12) full = true;
    }
    if (full) span = 2 * std::numbers::pi;
    auto at = [&](double t) { return c + u * std::cos(t) + v * std::sin(t); };
    std::vector<Vec3> out;
    out.push_back(at(t0));
    // Pieces of at most a quarter turn are convex and, being the affine image
    // of a circular arc, lie farthest from their chord at the middle
    // parameter: the test below is exact.
    struct Piece {
        double a, b;
    };
    std::vector<Piece> stack;
    const int quarters = std::max(1, static_cast<int>(std::ceil(span / (std::numbers::pi / 2.0) - 1e-9)));
    // Pushed in reverse so that the earliest piece is popped first and the points come out in
    // parameter order. The same holds for the split below.
    for (int i = quarters; i-- > 0;) stack.push_back({t0 + span * i / quarters, t0 + span * (i + 1) / quarters});
    while (!stack.empty()) {
        const Piece pc = stack.back();
        stack.pop_back();
        const Vec3 a = at(pc.a), b = at(pc.b);
        const double dev = seg_dist(at((pc.a + pc.b) / 2.0), a, b);
        // The width test ends the splitting where parameters can hardly be told apart any more.
        if (dev <= s || pc.b - pc.a < 1e-12) {
            check_count(out.size() + 1);
            out.push_back(b);
            continue;
        }
        // The deviation grows with the square of the span.
        const int k = std::clamp(static_cast<int>(std::ceil(std::sqrt(dev / s) * 1.02)), 2, 1 << 16);
        for (int i = k; i-- > 0;) stack.push_back({pc.a + (pc.b - pc.a) * i / k, pc.a + (pc.b - pc.a) * (i + 1) / k});
    }
    if (full) out.back() = out.front();
    return out;
}

void append_bulge(std::vector<Vec2>& out, Vec2 p1, Vec2 p2, double bulge, double sagitta) {
    const Pt a{p1.x, p1.y}, b{p2.x, p2.y};
    if (geom::bulge_is_straight(a, b, bulge) || !std::isfinite(bulge)) {
        out.push_back(p2);
        return;
    }
    // Uses the chord and bulge rather than the radius, because a shallow bulge has a huge radius
    // but an arc hardly larger than its chord.
    check_size(std::hypot(p2.x - p1.x, p2.y - p1.y) * std::max(1.0, std::abs(bulge)), sag_of(sagitta));
    const geom::BulgeArc arc = geom::bulge_arc(a, b, bulge);
    const double n = std::ceil(std::abs(arc.sweep) / arc_step(arc.r, sagitta) - 1e-9);
    check_count(out.size(), n);
    const int count = std::max(1, static_cast<int>(n));
    // Starts at 1 because the caller already holds p1, and stops before the end so that p2 itself
    // is added, free of rounding, for the next segment to join.
    for (int i = 1; i < count; ++i) {
        const double t = arc.start + arc.sweep * i / count;
        out.push_back({arc.cx + arc.r * std::cos(t), arc.cy + arc.r * std::sin(t)});
    }
    out.push_back(p2);
}

std::vector<Vec3> flatten_bulges(const Ocs& ocs, double elevation, std::span<const Vec2> pts,
                                 std::span<const double> bulges, bool closed, double sagitta) {
    std::vector<Vec2> flat;
    // Must come before n - 1 below, which would wrap for an empty list.
    if (pts.empty()) return {};
    flat.push_back(pts[0]);
    const std::size_t n = pts.size();
    const std::size_t segs = closed ? n : n - 1;
    for (std::size_t i = 0; i < segs; ++i) {
        // A bulge list shorter than the points is allowed; the remaining segments are straight.
        const double b = i < bulges.size() ? bulges[i] : 0.0;
        append_bulge(flat, pts[i], pts[(i + 1) % n], b, sagitta);
    }
    if (closed) flat.back() = flat.front();
    std::vector<Vec3> out;
    out.reserve(flat.size());
    for (const Vec2& p : flat) out.push_back(ocs.to_wcs(p, elevation));
    return out;
}

// ---------------------------------------------------------------- NURBS

void Nurbs::validate() const {
    // The order matters: degree and counts are settled before domain_start() and domain_end()
    // index the knots.
    const std::size_t n = control.size();
    if (degree < 1 || degree > MAX_DEGREE) fail("nieprawidłowy stopień");
    if (n < static_cast<std::size_t>(degree) + 1) fail("za mało punktów kontrolnych");
    if (knots.size() != n + static_cast<std::size_t>(degree) + 1) fail("liczba węzłów nie pasuje");
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (!std::isfinite(knots[i])) fail("liczby spoza zakresu");
        if (i > 0 && knots[i] < knots[i - 1]) fail("węzły maleją");
    }
    // Knots that do not decrease and a domain of positive width guarantee at least one non-empty
    // span, so flatten() yields points.
    if (!(domain_end() > domain_start())) fail("pusta dziedzina");
    for (const Vec3& p : control)
        if (!is_finite(p)) fail("liczby spoza zakresu");
    if (!weights.empty()) {
        if (weights.size() != n) fail("liczba wag nie pasuje");
        // Positive weights keep the curve within the hull of its control points, on which the
        // flatness test rests, and keep the division by w defined.
        for (double w : weights)
            if (!(w > 0.0) || !std::isfinite(w)) fail("wagi muszą być dodatnie");
    }
}

Nurbs Nurbs::from_spline(const SplineData& s) {
    if (s.control_points.empty()) {
        if (s.fit_points.empty()) fail("brak punktów");
        // A zero tangent tells interpolate() to estimate that end.
        return interpolate(s.fit_points, s.has_start_tangent ? s.start_tangent : Vec3{},
                           s.has_end_tangent ? s.end_tangent : Vec3{}, (s.flags & 1) != 0);
    }
    Nurbs n;
    n.control.assign(s.control_points.begin(), s.control_points.end());
    if (n.control.size() < 2) fail("za mało punktów kontrolnych");
    // A curve of degree p needs p + 1 points, so three points with degree 5 are lowered to degree
    // 2.
    n.degree = std::clamp(s.degree, 1, static_cast<int>(n.control.size()) - 1);
    n.knots.assign(s.knots.begin(), s.knots.end());
    // Knots belong to one degree, so lowering it discards them even if their count happens to fit.
    if (n.degree != s.degree || n.knots.size() != n.control.size() + static_cast<std::size_t>(n.degree) + 1)
        n.knots = clamped_uniform_knots(n.control.size(), n.degree);
    // Weights in the wrong number are ignored, and a list of ones is left empty since it means the
    // same.
    if (s.weights.size() == n.control.size()) {
        bool ones = true;
        for (double w : s.weights) ones = ones && w == 1.0;
        if (!ones) n.weights.assign(s.weights.begin(), s.weights.end());
    }
    n.validate();
    return n;
}

Nurbs Nurbs::interpolate(std::span<const Vec3> fit_in, Vec3 t_start, Vec3 t_end, bool closed) {
    std::vector<Vec3> q;
    for (const Vec3& p : fit_in) {
        if (!is_finite(p)) fail("liczby spoza zakresu");
        // Repeated neighbours would give equal parameters, hence zero steps to divide by in the
        // end derivatives.
        if (q.empty() || length(p - q.back()) > 1e-12) q.push_back(p);
    }
    if (closed && q.size() > 2 && length(q.front() - q.back()) > 1e-12) q.push_back(q.front());
    if (q.size() < 2) fail("za mało punktów dopasowania");
    const std::size_t n = q.size();
    // Chord-length parameters on [0, 1].
    std::vector<double> u(n, 0.0);
    double total = 0.0;
    for (std::size_t i = 1; i < n; ++i) total += length(q[i] - q[i - 1]);
    if (!(total > 0.0)) fail("punkty dopasowania się pokrywają");
    // Parameters grow with the distance covered: chords of 3 and 1 give 0, 0.75 and 1.
    for (std::size_t i = 1; i < n; ++i) u[i] = u[i - 1] + length(q[i] - q[i - 1]) / total;
    // The sum may miss 1 by rounding, but the end must agree with the last knots.
    u[n - 1] = 1.0;
    const bool given = length(t_start) > 0.0 || length(t_end) > 0.0;
    Nurbs out;
    if (n == 2 && !given) {
        out.degree = 1;
        out.control = q;
        out.knots = {0.0, 0.0, 1.0, 1.0};
        return out;
    }
    // End derivatives: the given tangent directions at the length of the
    // curve, else the derivative of the parabola through the three end
    // points (for a closed curve, through the points around the joint).
    auto bessel = [&](std::size_t i0, std::size_t i1, std::size_t i2, double h1, double h2, bool at_start) {
        // Derivative of the parabola through q[i0], q[i1], q[i2] with
        // parameter steps h1, h2, at q[i0] (start) or q[i2] (end).
        if (at_start)
            return q[i0] * (-(2.0 * h1 + h2) / (h1 * (h1 + h2))) + q[i1] * ((h1 + h2) / (h1 * h2)) +
                   q[i2] * (-h1 / (h2 * (h1 + h2)));
        return q[i0] * (h2 / (h1 * (h1 + h2))) + q[i1] * (-(h1 + h2) / (h1 * h2)) +
               q[i2] * ((2.0 * h2 + h1) / (h2 * (h1 + h2)));
    };
    Vec3 d0, d1;
    // The parameter runs from 0 to 1 over the whole length, so a derivative of that length matches
    // the curve's average speed.
    if (length(t_start) > 0.0) d0 = normalized(t_start) * total;
    if (length(t_end) > 0.0) d1 = normalized(t_end) * total;
    const bool loop = closed && n > 3 && length(q.front() - q.back()) <= 1e-12;
    if (length(t_start) == 0.0 || length(t_end) == 0.0) {
        Vec3 e0, e1;
        if (loop) {
            // The central derivative at the joint serves both ends.
            const double h1 = u[n - 1] - u[n - 2], h2 = u[1] - u[0];
            const Vec3 a = q[n - 2], b = q[0], c = q[1];
            e0 = a * (-h2 / (h1 * (h1 + h2))) + b * ((h2 - h1) / (h1 * h2)) + c * (h1 / (h2 * (h1 + h2)));
            e1 = e0;
        } else if (n >= 3) {
            e0 = bessel(0, 1, 2, u[1] - u[0], u[2] - u[1], true);
            e1 = bessel(n - 3, n - 2, n - 1, u[n - 2] - u[n - 3], u[n - 1] - u[n - 2], false);
        } else {
            e0 = e1 = q[1] - q[0];
        }
        if (length(t_start) == 0.0) d0 = e0;
        if (length(t_end) == 0.0) d1 = e1;
    }
    // Cubic with end derivatives: n + 2 control points, the data parameters
    // as inner knots.
    const int p = 3;
    // One row for each of the n points and one for each end derivative. The knots come to 4 + (n -
    // 2) + 4 = m + 4, as a cubic requires: four points give 6 control points and 10 knots.
    const std::size_t m = n + 2;
    out.degree = p;
    out.knots.assign(4, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) out.knots.push_back(u[i]);
    out.knots.insert(out.knots.end(), 4, 1.0);
    std::vector<std::array<double, 5>> A(m, std::array<double, 5>{});
    std::vector<Vec3> b(m);
    auto set = [&](std::size_t r, std::size_t c, double v) { A[r][c + 2 - r] = v; };
    set(0, 0, 1.0);
    b[0] = q[0];
    // The start derivative of a clamped cubic is 3(P1 - P0) / U[4], so the row fixes P1 - P0 at d0
    // times a third of the first knot step.
    const double k0 = out.knots[4] / 3.0;
    set(1, 0, -1.0);
    set(1, 1, 1.0);
    b[1] = d0 * k0;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const std::size_t span = find_span(out.knots, p, m, u[k]);
        double N[MAX_DEGREE + 1];
        basis(out.knots, p, span, u[k], N);
        for (int j = 0; j <= p; ++j) {
            const std::size_t col = span - static_cast<std::size_t>(p) + static_cast<std::size_t>(j);
            if (N[j] == 0.0) continue;
            // Row k + 1 has slots for columns k - 1 to k + 3 only; this check must precede set(),
            // which would otherwise write outside the row.
            if (col + 2 < k + 1 || col > k + 3) fail("układ punktów dopasowania jest osobliwy");
            set(k + 1, col, N[j]);
        }
        b[k + 1] = q[k];
    }
    // The end condition mirrors the start, with the last knot step; for two points U[m - 1] is 0
    // and the step is the whole domain.
    const double k1 = (1.0 - out.knots[m - 1]) / 3.0;
    set(m - 2, m - 2, -1.0);
    set(m - 2, m - 1, 1.0);
    b[m - 2] = d1 * k1;
    set(m - 1, m - 1, 1.0);
    b[m - 1] = q[n - 1];
    solve_band(A, b);
    out.control = std::move(b);
    out.validate();
    return out;
}

Vec3 Nurbs::point(double t) const {
    const std::size_t n = control.size();
    t = std::clamp(t, domain_start(), domain_end());
    const std::size_t span = find_span(knots, degree, n, t);
    const std::vector<H> cp = homogeneous(*this);
    // With the same t in each place the blossom is the curve point itself.
    std::vector<double> args(static_cast<std::size_t>(degree), t);
    return blossom(cp, knots, degree, span, args).point();
}

std::vector<Vec3> Nurbs::flatten(double sagitta) const {
    validate();
    const double s = sag_of(sagitta);
    const std::size_t n = control.size();
    Vec3 lo = control[0], hi = control[0];
    for (const Vec3& p : control) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // The curve lies in the hull of its control points, so the diagonal of their box bounds its
    // size.
    check_size(length(hi - lo), s);
    const std::vector<H> cp = homogeneous(*this);
    const int p = degree;
    std::vector<Vec3> out;
    std::vector<double> args(static_cast<std::size_t>(p));
    std::vector<H> bez(static_cast<std::size_t>(p) + 1);
    bool first = true;
    for (std::size_t span = static_cast<std::size_t>(p); span < n; ++span) {
        const double a = knots[span], b = knots[span + 1];
        if (!(b > a)) continue;
        // Bézier points of the span: blossoms with j times the span's end
        // and p - j times its start.
        for (int j = 0; j <= p; ++j) {
            // For degree 3 the argument lists are aaa, baa, bba and bbb, giving the four Bézier
            // points in order.
            for (int k = 0; k < p; ++k) args[static_cast<std::size_t>(k)] = k < j ? b : a;
            bez[static_cast<std::size_t>(j)] = blossom(cp, knots, p, span, args);
        }
        // flatten_bezier leaves out its first point, so the start of the curve is added here once.
        if (first) {
            out.push_back(bez[0].point());
            first = false;
        }
        flatten_bezier(bez.data(), bez.size(), s, out, 0);
    }
    return out;
}

// ---------------------------------------------------------------- entities

namespace {

std::vector<Vec3> flatten_fitted(std::span<const PolyVertex> vs, int flags, int smooth, bool closed, const Ocs& ocs,
                                 double elevation, bool planar, double sagitta) {
    // A spline-fitted polyline shows its generated vertices; without them its
    // control frame is the B-spline of the smooth type.
    std::vector<Vec3> fitted, frame;
    for (const PolyVertex& v : vs) {
        if (v.flags & 8) fitted.push_back(v.location);
        if (v.flags & 16) frame.push_back(v.location);
    }
    // In the planar case the point's own z is dropped in favour of the elevation.
    auto place = [&](Vec3 p) { return planar ? ocs.to_wcs(Vec2{p.x, p.y}, elevation) : p; };
    std::vector<Vec3> out;
    // Vertices with flag 8 win; the frame is used as plain points only when it is too short to
    // carry a curve.
    if (!fitted.empty() || frame.size() < 2) {
        for (const Vec3& p : fitted.empty() ? frame : fitted) out.push_back(place(p));
        (void)flags;
        if (closed && !out.empty()) out.push_back(out.front());
        return out;
    }
    Nurbs nb;
    // Repeating the first frame point makes the clamped spline end where it starts.
    if (closed) frame.push_back(frame.front());
    // Smooth type 5 is quadratic, others cubic, lowered for short frames: two points give degree
    // 1.
    nb.degree = std::min(smooth == 5 ? 2 : 3, static_cast<int>(frame.size()) - 1);
    nb.control = frame;
    nb.knots = clamped_uniform_knots(frame.size(), nb.degree);
    for (const Vec3& p : nb.flatten(sagitta)) out.push_back(place(p));
    return out;
}

}  // namespace

std::vector<Vec3> flatten(const Entity& e, double sagitta) {
    if (auto* l = e.as<LineData>()) return {l->start, l->end};
    if (e.kind == EntityType::Circle || e.kind == EntityType::Arc) {
        const auto* c = static_cast<const CircleData*>(e.data);
        if (!c) fail("brak danych");
        const Ocs ocs(c->extrusion);
        if (e.kind == EntityType::Circle) return flatten_arc(ocs, c->center, c->radius, 0.0, 360.0, sagitta);
        return flatten_arc(ocs, c->center, c->radius, c->start_angle, c->end_angle, sagitta);
    }
    if (auto* el = e.as<EllipseData>()) {
        const Vec3 n = normalized(el->extrusion);
        // The normal crossed with the major axis gives the minor direction: normal Z, major (2, 0,
        // 0) and ratio 0.5 yield (0, 1, 0). A zero extrusion falls back to Z.
        const Vec3 minor = cross(length(n) > 0.0 ? n : Z_AXIS, el->major_axis) * el->ratio;
        return flatten_ellipse(el->center, el->major_axis, minor, el->start_param, el->end_param, sagitta);
    }
    if (auto* s = e.as<SplineData>()) return Nurbs::from_spline(*s).flatten(sagitta);
    if (auto* lw = e.as<LwPolylineData>()) {
        std::vector<Vec2> pts;
        std::vector<double> bulges;
        pts.reserve(lw->vertices.size());
        bulges.reserve(lw->vertices.size());
        for (const LwVertex& v : lw->vertices) {
            pts.push_back({v.x, v.y});
            bulges.push_back(v.bulge);
        }
        return flatten_bulges(Ocs(lw->extrusion), lw->elevation, pts, bulges, lw->closed(), sagitta);
    }
    if (auto* pl = e.as<PolylineData>()) {
        const bool planar = pl->kind == PolylineKind::Polyline2d;
        if (!planar && pl->kind != PolylineKind::Polyline3d) fail("siatka nie jest krzywą");
        const Ocs ocs(planar ? pl->extrusion : Z_AXIS);
        const double elev = planar ? pl->elevation.z : 0.0;
        // Flag 4 marks the spline-fitted case, where frame points may have to be evaluated;
        // otherwise vertices with flag 16 are skipped below.
        if (pl->flags & 4)
            return flatten_fitted(pl->vertices, pl->flags, pl->smooth_type, pl->closed(), ocs, elev, planar, sagitta);
        std::vector<Vec2> pts;
        std::vector<double> bulges;
        std::vector<Vec3> out3;
        for (const PolyVertex& v : pl->vertices) {
            if (v.flags & 16) continue;  // control point of a fitted curve
            if (planar) {
                pts.push_back({v.location.x, v.location.y});
                bulges.push_back(v.bulge);
            } else {
                out3.push_back(v.location);
            }
        }
        if (planar) return flatten_bulges(ocs, elev, pts, bulges, pl->closed(), sagitta);
        if (pl->closed() && !out3.empty()) out3.push_back(out3.front());
        return out3;
    }
    fail("obiekt " + std::string(e.type) + " nie jest krzywą");
}

}  // namespace vm::dxf
