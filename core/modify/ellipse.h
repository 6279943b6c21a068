// The true ellipse for the editing operations: its own frame, the parameter
// of a point, and the parameters where it meets a straight piece (closed
// form), an arc or circle, or another ellipse (sampling and bisection).
//
// Why apart from the segment kernel: the kernel sees an ellipse as the
// chords of its outline, which is good for picking and fences but not for
// cutting; trim, extend and offset cut the ellipse itself here.
//
// Contract:
// - Parameters in radians in [0, 2π); point(t) = centre + cos t·major +
//   sin t·minor (Ellipse::point_at).
// - Curves are found by sampling 1441 points of the turn and 60 bisection
//   steps per sign change; a curve that only touches without crossing gives
//   no root unless a sample falls on it. Before sampling, a curve whose box
//   misses the ellipse's box gives nothing at once.
// - An ellipse without extent (a semi-axis below EPS) meets nothing.
//
// Example (full ellipse, major (10, 0), ratio 0.5):
//   ell_param(e, {0, 5})                        -> π/2
//   ell_cuts(e, Seg::line({-20, 0}, {20, 0}))   -> {π, 0}  (in the order along the piece)
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/num.h"
#include "core/model/entities.h"
#include "core/modify/seg.h"

namespace vm::modify {

struct EllAxes {
    double a = 0.0;  // semi-major
    double b = 0.0;  // semi-minor
    Pt u;            // unit major direction
    Pt v;            // u turned 90° counter-clockwise
};
EllAxes ell_axes(const Ellipse& e);

// The parameter of p seen in the ellipse's unit-circle frame, in [0, 2π).
double ell_param(const Ellipse& e, Pt p);
// p in the unit-circle frame: inside when its squared length is below 1.
Pt ell_local(const Ellipse& e, Pt p);
// The box of the whole ellipse (its span not looked at).
Box ell_box(const Ellipse& e);

// The implicit function of a curve: negative inside, zero on, positive
// outside it; for an ellipse the squared length of the point in its
// unit-circle frame minus 1, for an arc primitive the squared distance from
// its centre minus r².
struct Implicit {
    Pt c;
    double r2 = 0.0;       // arc: r²
    bool ellipse = false;
    EllAxes ax;            // ellipse: its frame
    double operator()(Pt p) const {
        const Pt d = p - c;
        if (!ellipse) return d.x * d.x + d.y * d.y - r2;
        const double x = (d.x * ax.u.x + d.y * ax.u.y) / ax.a, y = (d.x * ax.v.x + d.y * ax.v.y) / ax.b;
        return x * x + y * y - 1.0;
    }
};
Implicit implicit(const Seg& arc);
Implicit implicit(const Ellipse& o);  // o must have extent (both semi-axes at least EPS)

// Sorted parameters in [0, 2π) where g(e(t)) changes sign (or is exactly 0
// at a sample); g is negative inside the curve it describes.
template <class G>
std::vector<double> roots_on_ellipse(const Ellipse& e, G&& g, int n = 1440);

// Parameters of e where it meets o; e's own span is not tested, o's is
// (unless ext, which takes a straight piece as its line and an arc as its
// circle).
std::vector<double> ell_cuts(const Ellipse& e, const Seg& o, bool ext = false);
std::vector<double> ell_cuts(const Ellipse& e, const Ellipse& o);
// The points of e where it meets s, within e's own span.
std::vector<Pt> ell_points_with(const Ellipse& e, const Seg& s, bool ext_s = false);

// ---------------------------------------------------------------------------
// The root finder is a template so that the implicit function is inlined into
// the 1441 samples.

template <class G>
std::vector<double> roots_on_ellipse(const Ellipse& e, G&& g, int n) {
    std::vector<double> vals(static_cast<std::size_t>(n) + 1);
    const auto t_of = [n](int i) { return TWO_PI * i / n; };
    for (int i = 0; i <= n; ++i) vals[static_cast<std::size_t>(i)] = g(e.point_at(t_of(i)));
    std::vector<double> roots;
    for (int i = 0; i < n; ++i) {
        const double g0 = vals[static_cast<std::size_t>(i)], g1 = vals[static_cast<std::size_t>(i) + 1];
        if (g0 == 0.0) {
            roots.push_back(t_of(i));
            continue;
        }
        if (g0 * g1 > 0.0) continue;
        double lo = t_of(i), hi = t_of(i + 1), glo = g0;
        for (int k = 0; k < 60; ++k) {
            const double mid = 0.5 * (lo + hi);
            const double gm = g(e.point_at(mid));
            if ((gm < 0.0) == (glo < 0.0)) {
                lo = mid;
                glo = gm;
            } else {
                hi = mid;
            }
        }
        roots.push_back(num::fmod_floor(0.5 * (lo + hi), TWO_PI));
    }
    std::sort(roots.begin(), roots.end());
    std::vector<double> out;
    for (double r : roots)
        if (out.empty() || r - out.back() > 1e-9) out.push_back(r);
    if (out.size() > 1 && std::fabs(out.front() + TWO_PI - out.back()) <= 1e-9) out.pop_back();
    return out;
}

}  // namespace vm::modify
