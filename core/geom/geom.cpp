/*
 * Turns arcs and bulge segments into points, measures them and their boxes, and fits arcs back to
 * runs of points. A bulge segment is first tested with bulge_is_straight; only a curved one goes
 * on to bulge_arc, whose centre, radius and signed sweep feed the points, the middle, the length
 * and the box. The box functions repeat the end point arithmetic of the point generators, so a
 * change to one side has to be made on the other as well.
 */
#include "core/geom/geom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/geom/num.h"
#include "core/geom/path_boxes.h"

namespace vm::geom {

namespace {
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
}  // namespace

double dist(Pt a, Pt b) { return std::hypot(b.x - a.x, b.y - a.y); }

Path arc_points(double cx, double cy, double r, double a0, double a1) {
    // The difference is wrapped into one turn, so an arc across zero works: 350 to 10 gives -340,
    // which becomes 20. That makes 7 chords and 8 points, the size reserved below.
    double sweep = num::fmod_floor(a1 - a0, 360.0);
    if (!(sweep > EPS)) sweep = 360.0;
    Path out;
    out.reserve(static_cast<std::size_t>(arc_steps(sweep)) + 1);
    arc_points_each(cx, cy, r, a0, a1, [&](Pt p) { out.push_back(p); });
    return out;
}

int arc_steps(double sweep_deg) { return std::max(4, static_cast<int>(std::ceil(sweep_deg / ARC_SEG_DEG))); }

int bulge_steps(double sweep_rad) {
    return std::max(2, static_cast<int>(std::ceil(std::fabs(sweep_rad * kRadToDeg) / ARC_SEG_DEG)));
}

double arc_sweep(double a0, double a1) {
    const double s = num::fmod_floor(a1 - a0, 360.0);
    return s <= EPS ? 360.0 : s;
}

// Both sides are measured from a0, so the wrap at 360 needs no special case: 5 on the arc 350 to
// 10 compares 15 with 20. An angle just short of a0 wraps to nearly 360 and fails unless the arc
// is almost a full circle.
bool angle_in_arc(double a, double a0, double a1) {
    return num::fmod_floor(a - a0, 360.0) <= arc_sweep(a0, a1) + 1e-7;
}

BulgeArc bulge_arc(Pt p1, Pt p2, double bulge) {
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    const double c = std::hypot(dx, dy);
    // A bulge is the tangent of a quarter of the included angle, so bulge 1 is a half circle. From
    // (0,0) to (2,0) it gives radius 1 and centre (1,0), and the arc runs counter-clockwise
    // through (1,-1).
    const double theta = 4.0 * std::atan(bulge);
    // rho keeps the sign of the bulge, and h, the offset of the centre from the chord's middle,
    // takes its sign from rho and the cosine. This puts the centre on the correct side for
    // clockwise arcs and for arcs over half a turn; the absolute value is taken only for the
    // stored radius.
    const double rho = c / (2.0 * std::sin(theta / 2.0));
    const double h = rho * std::cos(theta / 2.0);
    const double mx = (p1.x + p2.x) / 2.0;
    const double my = (p1.y + p2.y) / 2.0;
    BulgeArc a;
    a.cx = mx + h * (-dy / c);
    a.cy = my + h * (dx / c);
    a.r = std::fabs(rho);
    a.start = std::atan2(p1.y - a.cy, p1.x - a.cx);
    a.sweep = theta;
    return a;
}

// Screens out the inputs for which bulge_arc would divide by zero or nearly so: a vanishing bulge
// makes its sine zero, and coincident ends make its chord zero.
bool bulge_is_straight(Pt p1, Pt p2, double bulge) {
    return std::fabs(bulge) < BULGE_STRAIGHT || dist(p1, p2) < EPS;
}

Path bulge_points(Pt p1, Pt p2, double bulge) {
    if (bulge_is_straight(p1, p2, bulge)) return {p1, p2};
    const BulgeArc a = bulge_arc(p1, p2, bulge);
    Path out;
    out.reserve(static_cast<std::size_t>(bulge_steps(a.sweep)) + 1);
    bulge_points_each(p1, p2, a, [&](Pt p) { out.push_back(p); });
    return out;
}

Pt bulge_mid(Pt p1, Pt p2, double bulge) {
    if (bulge_is_straight(p1, p2, bulge)) return {(p1.x + p2.x) / 2.0, (p1.y + p2.y) / 2.0};
    const BulgeArc a = bulge_arc(p1, p2, bulge);
    // The sweep is signed, so half of it leads to the middle in either direction.
    const double t = a.start + a.sweep / 2.0;
    return {a.cx + a.r * std::cos(t), a.cy + a.r * std::sin(t)};
}

double bulge_length(Pt p1, Pt p2, double bulge) {
    if (bulge_is_straight(p1, p2, bulge)) return dist(p1, p2);
    const BulgeArc a = bulge_arc(p1, p2, bulge);
    return a.r * std::fabs(a.sweep);
}

namespace {

void widen(Box& b, double x, double y) {
    b.xmin = std::min(b.xmin, x);
    b.ymin = std::min(b.ymin, y);
    b.xmax = std::max(b.xmax, x);
    b.ymax = std::max(b.ymax, y);
}

Box point_box(Pt p) { return {p.x, p.y, p.x, p.y}; }

// Widens b by the points at whole quarter turns (multiples of `quarter`,
// 90 degrees or pi/2) strictly between lo and hi: a quadrant at an end is
// that end's own point already, computed as the flattening computes it.
void widen_quadrants(Box& b, double cx, double cy, double r, double lo, double hi, double quarter) {
    // Exact table values keep the extremes free of the small residue that a computed cosine of a
    // quarter turn leaves.
    static constexpr double kCos[4] = {1.0, 0.0, -1.0, 0.0};
    static constexpr double kSin[4] = {0.0, 1.0, 0.0, -1.0};
    const double margin = 1e-9 * quarter;
    // k counts quarter turns from angle zero. With lo 30, hi 200 and quarter 90 it starts at 1,
    // takes 90 and 180 and stops before 270. A k that is not finite never enters the loop, which
    // keeps the conversion to int defined.
    double k = std::ceil((lo + margin) / quarter);
    // Five quarter turns cover any sweep of a whole turn or less.
    for (int i = 0; i < 5 && std::isfinite(k) && k * quarter < hi - margin; ++i, k += 1.0) {
        // The floored remainder keeps the index in 0 to 3 for negative k as well: -1 becomes 3,
        // the lowest point.
        const int q = static_cast<int>(num::fmod_floor(k, 4.0));
        widen(b, cx + r * kCos[q], cy + r * kSin[q]);
    }
}

}  // namespace

Box arc_box(double cx, double cy, double r, double a0, double a1) {
    double sweep = num::fmod_floor(a1 - a0, 360.0);
    if (!(sweep > EPS)) sweep = 360.0;
    const int n = arc_steps(sweep);
    constexpr double deg_to_rad = std::numbers::pi / 180.0;
    // The end angles exactly as arc_points_each reaches them.
    const double t0 = a0 * deg_to_rad;
    // Multiplying and dividing by n repeats the rounding of the generator's last step; shortened
    // to a0 + sweep, the result could differ in the last bit.
    const double t1 = (a0 + sweep * n / n) * deg_to_rad;
    Box b = point_box({cx + r * std::cos(t0), cy + r * std::sin(t0)});
    widen(b, cx + r * std::cos(t1), cy + r * std::sin(t1));
    if (sweep >= 360.0) {
        widen(b, cx + r, cy);
        widen(b, cx - r, cy);
        widen(b, cx, cy + r);
        widen(b, cx, cy - r);
    } else {
        widen_quadrants(b, cx, cy, r, a0, a0 + sweep, 90.0);
    }
    return b;
}

Box bulge_box(Pt p1, Pt p2, const BulgeArc& a) {
    Box b = point_box(p1);
    widen(b, p2.x, p2.y);
    // A clockwise segment has a negative sweep, so the limits are put in ascending order before
    // the quadrants are searched.
    const double lo = std::min(a.start, a.start + a.sweep);
    const double hi = std::max(a.start, a.start + a.sweep);
    widen_quadrants(b, a.cx, a.cy, a.r, lo, hi, std::numbers::pi / 2.0);
    return b;
}

Box ellipse_box(Pt c, Pt major, Pt minor, double t0, double sweep, double t1) {
    auto at = [&](double t) {
        const double co = std::cos(t), si = std::sin(t);
        return Pt{c.x + co * major.x + si * minor.x, c.y + co * major.y + si * minor.y};
    };
    Box b = point_box(at(t0));
    const Pt e = at(t1);
    widen(b, e.x, e.y);
    // x(t) = c.x + major.x cos t + minor.x sin t is largest at
    // atan2(minor.x, major.x), smallest half a turn on; y alike.
    constexpr double turn = 2.0 * std::numbers::pi;
    const bool full = sweep >= turn - 1e-9;
    auto inside = [&](double t) {
        // The distance from t0 is wrapped into one turn, so t may be given in any turn. Extremes
        // at the very ends are left out, as the end points already stand for them.
        const double u = num::fmod_floor(t - t0, turn);
        return full || (u > 1e-12 && u < sweep - 1e-12);
    };
    // The hypotenuse is the greatest reach from the centre along that axis. For major (2,0) and
    // minor (0,1) it is 2 in x at t = 0 and 1 in y at a quarter turn.
    const double tx = std::atan2(minor.x, major.x), hx = std::hypot(major.x, minor.x);
    const double ty = std::atan2(minor.y, major.y), hy = std::hypot(major.y, minor.y);
    if (inside(tx)) b.xmax = std::max(b.xmax, c.x + hx);
    if (inside(tx + std::numbers::pi)) b.xmin = std::min(b.xmin, c.x - hx);
    if (inside(ty)) b.ymax = std::max(b.ymax, c.y + hy);
    if (inside(ty + std::numbers::pi)) b.ymin = std::min(b.ymin, c.y - hy);
    return b;
}

double point_seg_dist(Pt p, Pt a, Pt b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    // The squared length is compared, so a segment shorter than about 3.2e-5 is treated as the
    // point a, which also avoids dividing by zero.
    if (l2 < EPS) return dist(p, a);
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2;
    // Clamping moves a foot beyond the segment to its nearer end. For p (5,1) and the segment
    // (0,0) to (2,0), t is 2.5, becomes 1, and the distance is measured to (2,0).
    t = std::clamp(t, 0.0, 1.0);
    return dist(p, {a.x + t * dx, a.y + t * dy});
}

double path_dist(const Path& path, Pt p) {
    // A single point forms no segment, so the loop below would leave the distance infinite.
    if (path.size() == 1) return dist(p, path.front());
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < path.size(); ++i) best = std::min(best, point_seg_dist(p, path[i], path[i + 1]));
    return best;
}

double path_length(const Path& path) {
    double s = 0.0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) s += dist(path[i], path[i + 1]);
    return s;
}

Box bbox_of_paths(const Paths& paths) {
    path_boxes::PointsBox box;
    for (const Path& path : paths)
        for (const Pt& p : path) box(p);
    return box.any ? box.b : Box{};
}

std::optional<Box> bbox_union(const std::optional<Box>& a, const std::optional<Box>& b) {
    if (!a) return b;
    if (!b) return a;
    return Box{std::min(a->xmin, b->xmin), std::min(a->ymin, b->ymin), std::max(a->xmax, b->xmax),
               std::max(a->ymax, b->ymax)};
}

// Boxes that only share an edge or a corner count as intersecting.
bool bbox_intersects(const Box& a, const Box& b) {
    return !(a.xmax < b.xmin || b.xmax < a.xmin || a.ymax < b.ymin || b.ymax < a.ymin);
}

bool bbox_inside(const Box& inner, const Box& outer) {
    return inner.xmin >= outer.xmin && inner.ymin >= outer.ymin && inner.xmax <= outer.xmax &&
           inner.ymax <= outer.ymax;
}

double signed_area(const Path& path) {
    double s = 0.0;
    // No term joins the last point to the first, hence the need for a repeated first point. The
    // closed unit square, counter-clockwise, sums to 2 and gives area 1.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) s += path[i].x * path[i + 1].y - path[i + 1].x * path[i].y;
    return s / 2.0;
}

double shoelace_area(const Path& path) { return std::fabs(signed_area(path)); }

Arc3 arc_bulge3(Pt a, Pt m, Pt b) {
    // d is four times the signed area of the triangle a, m, b, so it vanishes for collinear points
    // and also when two of them coincide.
    const double d = 2.0 * (a.x * (m.y - b.y) + m.x * (b.y - a.y) + b.x * (a.y - m.y));
    if (std::fabs(d) < 1e-12) return {};
    const double a2 = a.x * a.x + a.y * a.y;
    const double m2 = m.x * m.x + m.y * m.y;
    const double b2 = b.x * b.x + b.y * b.y;
    const double cx = (a2 * (m.y - b.y) + m2 * (b.y - a.y) + b2 * (a.y - m.y)) / d;
    const double cy = (a2 * (b.x - m.x) + m2 * (a.x - b.x) + b2 * (m.x - a.x)) / d;
    const double r = std::hypot(a.x - cx, a.y - cy);
    const double ang_a = std::atan2(a.y - cy, a.x - cx);
    const double am = num::fmod_floor(std::atan2(m.y - cy, m.x - cx) - ang_a, 2 * std::numbers::pi);
    const double ab = num::fmod_floor(std::atan2(b.y - cy, b.x - cx) - ang_a, 2 * std::numbers::pi);
    // M decides the direction. From (1,0) to (-1,0) through (0,1), am is a quarter turn and ab a
    // half, giving bulge 1; through (0,-1), am is three quarters, so the sweep turns clockwise and
    // the bulge is -1.
    const double sweep = am <= ab ? ab : -(2 * std::numbers::pi - ab);
    return {std::tan(sweep / 4.0), Pt{cx, cy}, r};
}

std::vector<Vertex> fit_arcs(const std::vector<Pt>& pts, bool closed, double tol) {
    std::vector<Vertex> out;
    if (pts.size() < 2) {
        for (const Pt& p : pts) out.push_back({p.x, p.y, 0.0});
        return out;
    }
    const std::size_t n = pts.size() - 1;
    // The bulge of a 90 degree arc, about 0.414.
    const double max_bulge = std::tan(std::numbers::pi / 8.0);
    std::size_t i = 0;
    while (i < n) {
        // The next point is always accepted, so every round moves on by at least one point.
        std::size_t j_ok = i + 1;
        // Lengthens the run one point at a time and stops at the first end that fails. All inner
        // points are tested again each time, because a new end also changes the middle point and
        // with it the circle.
        for (std::size_t j = i + 2; j <= n; ++j) {
            const Pt a = pts[i];
            const Pt b = pts[j];
            const Arc3 arc = arc_bulge3(a, pts[(i + j) / 2], b);
            if (std::fabs(arc.bulge) > max_bulge) break;
            bool ok = true;
            for (std::size_t k = i + 1; k < j && ok; ++k) {
                const double err = arc.center ? std::fabs(dist(pts[k], *arc.center) - *arc.r)
                                              : point_seg_dist(pts[k], a, b);
                if (err > tol) ok = false;
            }
            if (!ok) break;
            j_ok = j;
        }
        double bulge = 0.0;
        // The bulge is computed again for the accepted end, since the last arc tried may be the
        // one that failed. A run of a single step stays straight.
        if (j_ok != i + 1) bulge = arc_bulge3(pts[i], pts[(i + j_ok) / 2], pts[j_ok]).bulge;
        out.push_back({pts[i].x, pts[i].y, bulge});
        i = j_ok;
    }
    // In a closed run the last point repeats the first, so it is left out and the last vertex's
    // bulge leads back to the start.
    if (!closed) out.push_back({pts[n].x, pts[n].y, 0.0});
    return out;
}

}  // namespace vm::geom
