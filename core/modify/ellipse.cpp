/*
 * Finds where an ellipse meets other curves, as parameters on that ellipse. A straight piece is
 * carried into the frame where the ellipse is the unit circle and solved as a quadratic. Arcs and
 * other ellipses first pass a box test, then become an implicit function whose sign changes along
 * the ellipse are the crossings, and these are filtered by the other curve's span. The ellipse's
 * own span is applied only in the last function, which returns points.
 */
#include "core/modify/ellipse.h"

#include <cmath>

#include "core/geom/geom.h"

namespace vm::modify {
namespace {

double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }

bool degenerate(const Ellipse& e) {
    const EllAxes ax = ell_axes(e);
    return ax.a < EPS || ax.b < EPS;
}

Box widened(Box b, double d) { return {b.xmin - d, b.ymin - d, b.xmax + d, b.ymax + d}; }

}  // namespace

EllAxes ell_axes(const Ellipse& e) {
    const double a = std::hypot(e.major.x, e.major.y);
    EllAxes ax;
    ax.a = a;
    ax.b = a * e.ratio;
    if (a > 0.0) ax.u = {e.major.x / a, e.major.y / a};
    else ax.u = {1.0, 0.0};
    ax.v = {-ax.u.y, ax.u.x};
    return ax;
}

Pt ell_local(const Ellipse& e, Pt p) {
    const EllAxes ax = ell_axes(e);
    const Pt d = p - e.center;
    // Without extent the frame has no scale; the caller's degenerate test
    // keeps such an ellipse out of every cut, and no NaN comes out here.
    if (ax.a < EPS || ax.b < EPS) return {0.0, 0.0};
    return {dot(d, ax.u) / ax.a, dot(d, ax.v) / ax.b};
}

double ell_param(const Ellipse& e, Pt p) {
    const Pt q = ell_local(e, p);
    // The angle comes out of atan2 between -π and π; the floored modulo lifts the negative half,
    // so -π/2 becomes 3π/2.
    return num::fmod_floor(std::atan2(q.y, q.x), TWO_PI);
}

Box ell_box(const Ellipse& e) {
    const Pt mi = e.minor();
    // The largest value of cos t·p + sin t·q is hypot(p, q), so each half extent combines the
    // matching coordinates of both semi-axes.
    const double hx = std::hypot(e.major.x, mi.x), hy = std::hypot(e.major.y, mi.y);
    return {e.center.x - hx, e.center.y - hy, e.center.x + hx, e.center.y + hy};
}

Implicit implicit(const Seg& arc) { return Implicit{arc.c, arc.r * arc.r, false, {}}; }

Implicit implicit(const Ellipse& o) { return Implicit{o.center, 0.0, true, ell_axes(o)}; }

std::vector<double> ell_cuts(const Ellipse& e, const Seg& o, bool ext) {
    std::vector<double> out;
    if (degenerate(e)) return out;
    if (!o.is_arc()) {
        const Pt A = ell_local(e, o.a), B = ell_local(e, o.b);
        const Pt d = B - A;
        const double qa = dot(d, d);
        if (qa < 1e-18) return out;
        const double qb = 2.0 * dot(A, d), qc = dot(A, A) - 1.0;
        // For major (10, 0), ratio 0.5 and the piece (-20, 0) to (20, 0): A is (-2, 0), d is (4,
        // 0), the discriminant is 64, and s comes out as 0.25 and 0.75, giving π and 0.
        const double disc = qb * qb - 4.0 * qa * qc;
        if (disc < -1e-12) return out;
        // A discriminant a hair below zero counts as a tangent; clamped to zero, it makes both
        // roots equal and a single hit is reported.
        const double sq = std::sqrt(std::max(0.0, disc));
        double ss[2] = {(-qb - sq) / (2.0 * qa), (-qb + sq) / (2.0 * qa)};
        const int ns = ss[1] == ss[0] ? 1 : 2;
        for (int i = 0; i < ns; ++i) {
            const double s = ss[i];
            if (!ext && (s < -1e-9 || s > 1.000000001)) continue;
            const Pt P = A + d * s;
            out.push_back(num::fmod_floor(std::atan2(P.y, P.x), TWO_PI));
        }
        return out;
    }
    // An extended arc needs the box of its full circle, or hits beyond its span would be rejected
    // here.
    const Box ob = ext ? Box{o.c.x - o.r, o.c.y - o.r, o.c.x + o.r, o.c.y + o.r} : seg_bbox(o);
    if (!geom::bbox_intersects(widened(ob, TOUCH_TOL), ell_box(e))) return out;
    for (double t : roots_on_ellipse(e, implicit(o)))
        if (ext || in_arc(o, e.point_at(t))) out.push_back(t);
    return out;
}

std::vector<double> ell_cuts(const Ellipse& e, const Ellipse& o) {
    std::vector<double> out;
    if (degenerate(e) || degenerate(o)) return out;
    if (!geom::bbox_intersects(widened(ell_box(o), TOUCH_TOL), ell_box(e))) return out;
    for (double t : roots_on_ellipse(e, implicit(o)))
        if (o.in_range(ell_param(o, e.point_at(t)))) out.push_back(t);
    return out;
}

std::vector<Pt> ell_points_with(const Ellipse& e, const Seg& s, bool ext_s) {
    std::vector<Pt> out;
    for (double t : ell_cuts(e, s, ext_s))
        if (e.in_range(t)) out.push_back(e.point_at(t));
    return out;
}

}  // namespace vm::modify
