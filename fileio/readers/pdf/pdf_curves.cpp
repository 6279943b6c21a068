/*
 * Recovers circular arcs, circles and ellipses from cubic curves by fitting a shape and then
 * measuring how far the curve strays from it, and breaks curves into chords. Points on a curve
 * come from bez; full_circle rests on bezier_as_arc, which rests on circle3, while full_ellipse
 * fits one conic to the whole path. No state is shared, so the calls need no order. Many tests are
 * written negated, as !(x >= limit), so that a NaN fails them and the fit answers none.
 */
#include "fileio/readers/pdf/pdf_curves.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geom/num.h"

namespace vm::pdf {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

double dist(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A closed path of at least two segments, all curves, ending within 0.001 mm
// of its start.
bool closed_curves(Pt start, const std::vector<Segment>& segs) {
    if (segs.size() < 2) return false;
    for (const Segment& s : segs)
        if (!s.curve) return false;
    return dist(segs.back().end, start) <= 0.001;
}

}  // namespace

Pt bez(Pt p0, Pt p1, Pt p2, Pt p3, double t) {
    const double u = 1.0 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

std::optional<CircleFit> circle3(Pt a, Pt b, Pt c) {
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    // d is four times the signed area of the triangle, in mm², so tiny triangles count as
    // collinear too.
    if (!(std::fabs(d) >= 1e-12)) return std::nullopt;
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    const double ux = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
    const double uy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
    return CircleFit{ux, uy, std::hypot(a.x - ux, a.y - uy)};
}

double dist_to_chord(Pt p, Pt a, Pt b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len < 1e-12) return dist(p, a);
    // Cross product over length. The line is unbounded: for a = (0, 0), b = (10, 0) the point (20,
    // 0) has distance 0.
    return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / len;
}

std::optional<ArcFit> bezier_as_arc(Pt p0, Pt p1, Pt p2, Pt p3) {
    const Pt pm = bez(p0, p1, p2, p3, 0.5);
    if (dist(p0, p3) < 1e-9) return std::nullopt;
    const auto c = circle3(p0, pm, p3);
    if (!c || !(c->r <= 1e6)) return std::nullopt;
    const Pt ctr{c->cx, c->cy};
    auto dir = [&](Pt p) { return std::atan2(p.y - ctr.y, p.x - ctr.x); };
    const double a0 = dir(p0), a3 = dir(p3), am = dir(pm);
    const double ccw = num::fmod_floor(a3 - a0, kTwoPi);
    // The side on which the middle point lies picks the direction. From (10, 0) to (0, 10) the
    // middle is at π/4, before π/2, so the sweep is +π/2; in reverse the middle is at 7π/4, past
    // 3π/2, so it is 3π/2 − 2π = −π/2.
    const double sweep = num::fmod_floor(am - a0, kTwoPi) < ccw ? ccw : ccw - kTwoPi;
    if (std::fabs(sweep) > 200 * kDeg) return std::nullopt;
    // The circle passes through t = 0, 0.5 and 1 by construction, so only parameters between them
    // can show a deviation.
    double dev = 0.0;
    for (double t : {0.125, 0.25, 0.375, 0.625, 0.75, 0.875})
        dev = std::max(dev, std::fabs(dist(bez(p0, p1, p2, p3, t), ctr) - c->r));
    const ArcFit arc{c->cx, c->cy, c->r, sweep};
    if (dev <= ARC_TOL_MM) return arc;
    // Handle length of a standard arc: a quarter of radius 10 gives about 5.523, and both handles
    // must match it within 1 %.
    const double k = 4.0 / 3.0 * std::tan(std::fabs(sweep) / 4.0) * c->r;
    if (!(k >= 1e-9)) return std::nullopt;
    if (std::fabs(dist(p0, p1) - k) > 0.01 * k || std::fabs(dist(p3, p2) - k) > 0.01 * k) return std::nullopt;
    auto square = [&](Pt end, Pt ctl) {
        // The dot product over both lengths is the cosine between radius and handle; at most sin
        // 0.5° means within half a degree of a right angle.
        const double dot = (end.x - ctr.x) * (ctl.x - end.x) + (end.y - ctr.y) * (ctl.y - end.y);
        return std::fabs(dot) / std::max(1e-12, c->r * dist(end, ctl)) <= std::sin(0.5 * kDeg);
    };
    if (!square(p0, p1) || !square(p3, p2)) return std::nullopt;
    // A standard quarter of radius 100 strays about 0.026 mm, too much for ARC_TOL_MM but well
    // under the 0.2 mm allowed here.
    if (dev > 0.002 * c->r) return std::nullopt;
    return arc;
}

namespace {

void flatten_rec(Pt p0, Pt p1, Pt p2, Pt p3, double t0, double t1, Pt a, Pt b, int depth, double tol,
                 std::vector<Pt>& out) {
    const double tm = (t0 + t1) / 2;
    const Pt m = bez(p0, p1, p2, p3, tm);
    const double dev = std::max({dist_to_chord(m, a, b), dist_to_chord(bez(p0, p1, p2, p3, (t0 + tm) / 2), a, b),
                                 dist_to_chord(bez(p0, p1, p2, p3, (tm + t1) / 2), a, b)});
    // The depth limit bounds the output to 2^18 points even when the tolerance is never met.
    if (depth < 18 && (dev > tol || depth == 0)) {
        // The first half goes before the second, and each leaf adds only its end, so the points
        // come in curve order without repeated joints.
        flatten_rec(p0, p1, p2, p3, t0, tm, a, m, depth + 1, tol, out);
        flatten_rec(p0, p1, p2, p3, tm, t1, m, b, depth + 1, tol, out);
    } else {
        out.push_back(b);
    }
}

}  // namespace

std::vector<Pt> flatten_bezier(Pt p0, Pt p1, Pt p2, Pt p3, double tol) {
    std::vector<Pt> out;
    flatten_rec(p0, p1, p2, p3, 0.0, 1.0, p0, p3, 0, tol, out);
    return out;
}

bool is_straight(Pt p0, Pt p1, Pt p2, Pt p3) {
    return dist_to_chord(p1, p0, p3) < 1e-6 && dist_to_chord(p2, p0, p3) < 1e-6;
}

std::optional<CircleFit> full_circle(Pt start, const std::vector<Segment>& segs) {
    if (!closed_curves(start, segs)) return std::nullopt;
    std::vector<ArcFit> arcs;
    Pt p = start;
    for (const Segment& s : segs) {
        const auto a = bezier_as_arc(p, s.c1, s.c2, s.end);
        if (!a) return std::nullopt;
        arcs.push_back(*a);
        p = s.end;
    }
    double cx = 0, cy = 0, r = 0, sweep = 0;
    // Sweeps are summed with their signs, so arcs that turn back cancel out; four quarters give
    // ±2π, while a path run round twice gives 4π and is refused below.
    for (const ArcFit& a : arcs) cx += a.cx, cy += a.cy, r += a.r, sweep += a.sweep;
    const double n = static_cast<double>(arcs.size());
    cx /= n, cy /= n, r /= n;
    const double tol = 0.0001 + 2e-5 * r;
    for (const ArcFit& a : arcs)
        if (std::fabs(a.r - r) > tol || std::hypot(a.cx - cx, a.cy - cy) > tol) return std::nullopt;
    if (std::fabs(std::fabs(sweep) - kTwoPi) > 0.001) return std::nullopt;
    return CircleFit{cx, cy, r};
}

std::optional<EllipseFit> full_ellipse(Pt start, const std::vector<Segment>& segs, double tol) {
    if (!closed_curves(start, segs)) return std::nullopt;
    std::vector<Pt> samples, fit;
    Pt p = start;
    for (const Segment& s : segs) {
        // t = 1 is left out because the next curve starts there.
        for (int i = 0; i < 16; ++i) samples.push_back(bez(p, s.c1, s.c2, s.end, i / 16.0));
        fit.push_back(p);
        fit.push_back(bez(p, s.c1, s.c2, s.end, 0.5));
        p = s.end;
    }
    // A conic has six coefficients, and two curves give only four points, so all 32 samples are
    // fitted instead.
    if (fit.size() < 6) fit = samples;
    double mx = 0, my = 0;
    double xlo = fit[0].x, xhi = fit[0].x, ylo = fit[0].y, yhi = fit[0].y;
    for (const Pt& q : fit) {
        mx += q.x, my += q.y;
        xlo = std::min(xlo, q.x), xhi = std::max(xhi, q.x), ylo = std::min(ylo, q.y), yhi = std::max(yhi, q.y);
    }
    mx /= static_cast<double>(fit.size()), my /= static_cast<double>(fit.size());
    // Centring and scaling keep the squared, linear and constant columns of similar size;
    // otherwise large coordinates would spoil the fit.
    double sc = std::max(xhi - xlo, yhi - ylo);
    if (sc == 0) sc = 1;
    if (!std::isfinite(sc) || !std::isfinite(mx) || !std::isfinite(my)) return std::nullopt;
    Eigen::MatrixXd m(static_cast<Eigen::Index>(fit.size()), 6);
    for (std::size_t i = 0; i < fit.size(); ++i) {
        const double x = (fit[i].x - mx) / sc, y = (fit[i].y - my) / sc;
        m.row(static_cast<Eigen::Index>(i)) << x * x, x * y, y * y, x, y, 1.0;
    }
    // The right singular vector of the smallest singular value (Eigen sorts
    // them decreasing); a tall matrix needs the full V for six columns.
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(m, Eigen::ComputeFullV);
    if (svd.info() != Eigen::Success) return std::nullopt;
    const Eigen::VectorXd v = svd.matrixV().col(5);
    const double A = v(0), B = v(1), C = v(2), D = v(3), E = v(4), F = v(5);
    if (!(B * B - 4 * A * C < 0)) return std::nullopt;
    const double det = 4 * A * C - B * B;
    if (std::fabs(det) < 1e-300) return std::nullopt;
    // The centre is where both partial derivatives of the conic vanish.
    const double x0 = (-D * 2 * C + E * B) / det;
    const double y0 = (-E * 2 * A + D * B) / det;
    const double f0 = A * x0 * x0 + B * x0 * y0 + C * y0 * y0 + D * x0 + E * y0 + F;
    Eigen::Matrix2d q;
    q << A, B / 2, B / 2, C;
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> es(q);
    if (es.info() != Eigen::Success || f0 == 0) return std::nullopt;
    const double w1 = es.eigenvalues()(0), w2 = es.eigenvalues()(1);
    // Measured from the centre, the conic is w·s² = −f0 along each eigenvector. The fit may return
    // all coefficients negated, but the quotient stays the same: w = 0.25 and f0 = −1 give a
    // half-axis of 2.
    if (!(-f0 / w1 > 0) || !(-f0 / w2 > 0)) return std::nullopt;
    const double s1 = std::sqrt(-f0 / w1) * sc, s2 = std::sqrt(-f0 / w2) * sc;
    // Eigenvalues come in increasing order, but a negated conic reverses which one belongs to the
    // longer axis, so the lengths are compared.
    const int major = s1 >= s2 ? 0 : 1;
    const double R = std::max(s1, s2), r = std::min(s1, s2);
    const double ux = es.eigenvectors()(0, major), uy = es.eigenvectors()(1, major);
    const double cx = x0 * sc + mx, cy = y0 * sc + my;
    if (!(R >= 1e-6)) return std::nullopt;
    for (const Pt& s : samples) {
        const double dx = s.x - cx, dy = s.y - cy;
        const double u = dx * ux + dy * uy, w = -dx * uy + dy * ux;
        // f is zero on the ellipse; divided by its gradient length g it approximates the distance
        // in mm. With R = 100 and the default tolerance, 0.04 mm is allowed.
        const double f = (u / R) * (u / R) + (w / r) * (w / r) - 1;
        const double g = std::hypot(2 * u / (R * R), 2 * w / (r * r));
        if (!(g >= 1e-12) || !(std::fabs(f) / g <= tol + 0.0003 * R)) return std::nullopt;
    }
    auto tidy = [](double x) { return std::fabs(x) < 1e-9 ? 0.0 : x; };
    return EllipseFit{cx, cy, Pt{tidy(R * ux), tidy(R * uy)}, r / R};
}

bool round_enough(double major, double minor, double step) {
    // A negative or NaN difference answers false. Axes 2 and 1.985 fail the relative test (0.015 >
    // 0.002) but pass with a step of 0.01, which allows 0.02.
    const double d = major - minor;
    return d >= 0 && (d <= 1e-3 * major || d <= ROUND_STEPS * step);
}

}  // namespace vm::pdf
