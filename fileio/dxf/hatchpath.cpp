/*
 * Turns one hatch boundary path into closed point lists in world coordinates. Each edge is first
 * flattened in the hatch's own plane as 2D points in its running direction; the chain is then cut
 * into sub-paths wherever two neighbouring edges do not meet. Closing and the lift to the world
 * through the Ocs come last, so all joining tests work on plane coordinates. Non-finite points
 * raise DxfError before they can reach a distance test.
 */
#include "fileio/dxf/hatchpath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vm::dxf {
namespace {

constexpr double DEG = std::numbers::pi / 180.0;

// The plain distance, not its square, so callers compare it directly with a length tolerance.
double dist2(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Edge arcs run clockwise when their flag says so; the file then keeps the
// negated angles (the arc from -start clockwise to -end).
std::vector<Vec2> arc_edge(const HatchEdge& e, double sag) {
    // The default Ocs is the world's, so the points stay in the hatch's plane; hatch_path_points
    // applies the real system later.
    const Ocs world;
    std::vector<Vec3> pts;
    if (e.ccw) {
        pts = flatten_arc(world, vec3(e.center), e.radius, e.start_angle, e.end_angle, sag);
    } else {
        // Flattened with the ends swapped, then reversed to restore the running direction: start
        // 10 and end 80 are flattened from -80 to -10, and the result runs from -10 to -80.
        pts = flatten_arc(world, vec3(e.center), e.radius, -e.end_angle, -e.start_angle, sag);
        std::reverse(pts.begin(), pts.end());
    }
    std::vector<Vec2> out;
    out.reserve(pts.size());
    for (const Vec3& p : pts) out.push_back(xy(p));
    return out;
}

// Elliptic edges give their ends as angles seen from the centre (not as
// parameters): the parameter of the point at angle a on an ellipse with
// axis ratio k is atan2(sin a, k cos a).
double param_of_angle(double deg, double ratio) {
    const double a = deg * DEG;
    // Also catches a NaN ratio; the angle then serves as the parameter. With ratio 0.5 an angle of
    // 45 degrees gives atan2(0.707, 0.354), about 63.4 degrees.
    if (!(ratio > 0.0)) return a;
    return std::atan2(std::sin(a), ratio * std::cos(a));
}

std::vector<Vec2> ellipse_edge(const HatchEdge& e, double sag) {
    const Vec3 c = vec3(e.center);
    const Vec3 u = vec3(e.end);  // major axis end relative to the centre
    // For an ellipse edge the radius field holds the ratio of the minor to the major axis.
    const double ratio = e.radius;
    // The minor axis is the major one turned a quarter counter-clockwise and scaled: u = (4, 0)
    // with ratio 0.5 gives v = (0, 2).
    const Vec3 v = cross(Z_AXIS, u) * ratio;
    double a0 = e.start_angle, a1 = e.end_angle;
    if (!e.ccw) {
        a0 = -e.end_angle;
        a1 = -e.start_angle;
    }
    // Equal ends (also a whole turn apart) give the whole ellipse.
    const double t0 = param_of_angle(a0, ratio), t1 = param_of_angle(a1, ratio);
    std::vector<Vec3> pts = flatten_ellipse(c, u, v, t0, t1, sag);
    if (!e.ccw) std::reverse(pts.begin(), pts.end());
    std::vector<Vec2> out;
    out.reserve(pts.size());
    for (const Vec3& p : pts) out.push_back(xy(p));
    return out;
}

std::vector<Vec2> spline_edge(const HatchEdge& e, double sag) {
    Nurbs n;
    // Fit points count only when there are no control points; without tangents, zero vectors are
    // passed for both ends.
    if (e.control_points.empty()) {
        std::vector<Vec3> fit;
        for (const Vec2& p : e.fit_points) fit.push_back(vec3(p));
        n = Nurbs::interpolate(fit, e.has_tangents ? vec3(e.start_tangent) : Vec3{},
                               e.has_tangents ? vec3(e.end_tangent) : Vec3{});
    } else {
        SplineData s;
        std::vector<Vec3> cps;
        for (const Vec2& p : e.control_points) cps.push_back(vec3(p));
        s.degree = e.degree;
        s.control_points = cps;
        s.knots = e.knots;
        // Weights without the rational flag are ignored.
        if (e.rational) s.weights = e.weights;
        n = Nurbs::from_spline(s);
    }
    std::vector<Vec2> out;
    for (const Vec3& p : n.flatten(sag)) out.push_back(xy(p));
    return out;
}

}  // namespace

std::vector<Vec2> hatch_edge_points(const HatchEdge& e, double sag) {
    switch (e.kind) {
    case EdgeKind::Line: return {e.start, e.end};
    case EdgeKind::Arc: return arc_edge(e, sag);
    case EdgeKind::Ellipse: return ellipse_edge(e, sag);
    case EdgeKind::Spline: return spline_edge(e, sag);
    }
    // Reached only when kind holds a value outside the four enumerators.
    throw DxfError("Nieznany rodzaj krawędzi obrysu kreskowania.");
}

std::vector<std::vector<Vec3>> hatch_path_points(const Ocs& ocs, double elevation, const HatchPath& path,
                                                 double sag) {
    std::vector<std::vector<Vec2>> subs;
    if (path.is_polyline()) {
        std::vector<Vec2> pts;
        std::vector<double> bulges;
        for (const HatchVertex& v : path.vertices) {
            if (!std::isfinite(v.x) || !std::isfinite(v.y)) throw DxfError("Nieprawidłowy wierzchołek obrysu kreskowania.");
            pts.push_back({v.x, v.y});
            // Without the path's bulge flag a bulge stored in a vertex has no effect.
            bulges.push_back(path.has_bulge ? v.bulge : 0.0);
        }
        // A hatch boundary is a region: an open polyline path is closed too.
        std::vector<Vec2> flat;
        if (!pts.empty()) {
            flat.push_back(pts[0]);
            for (std::size_t i = 0; i < pts.size(); ++i) {
                // An open path that already returns to its first vertex needs no closing segment;
                // one would add a near-zero step. Otherwise the last index wraps to 0 and the
                // added segment is straight, whatever bulge the last vertex has.
                if (i + 1 == pts.size() && !path.closed && dist2(pts[i], pts[0]) <= HATCH_JOIN_TOL) break;
                append_bulge(flat, pts[i], pts[(i + 1) % pts.size()], (i + 1 == pts.size() && !path.closed) ? 0.0 : bulges[i], sag);
            }
            subs.push_back(std::move(flat));
        }
    } else {
        std::vector<Vec2> cur;
        for (const HatchEdge& e : path.edges) {
            std::vector<Vec2> pts = hatch_edge_points(e, sag);
            if (pts.empty()) continue;
            for (const Vec2& p : pts)
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw DxfError("Nieprawidłowa krawędź obrysu kreskowania.");
            if (!cur.empty()) {
                // The tolerance grows with the coordinates, as rounding does: at (5e6, 5e6) it is
                // 0.01 instead of 1e-6.
                const double tol = std::max(HATCH_JOIN_TOL, 1e-9 * (std::abs(cur.back().x) + std::abs(cur.back().y)));
                if (dist2(cur.back(), pts.front()) <= tol) {
                    // The first point is left out because it is the joint already stored in cur.
                    cur.insert(cur.end(), pts.begin() + 1, pts.end());
                    continue;
                }
                if (dist2(cur.back(), pts.back()) <= tol) {
                    // An edge written against the running direction.
                    cur.insert(cur.end(), pts.rbegin() + 1, pts.rend());
                    continue;
                }
                subs.push_back(std::move(cur));
                cur.clear();
            }
            cur = std::move(pts);
        }
        if (!cur.empty()) subs.push_back(std::move(cur));
    }
    std::vector<std::vector<Vec3>> out;
    for (auto& s : subs) {
        if (s.empty()) continue;
        // Any remaining gap is closed exactly, even one within the join tolerance. A sub-path of a
        // single point stays a single point.
        if (dist2(s.front(), s.back()) > 0.0) s.push_back(s.front());
        std::vector<Vec3> w;
        w.reserve(s.size());
        for (const Vec2& p : s) w.push_back(ocs.to_wcs(p, elevation));
        w.back() = w.front();
        out.push_back(std::move(w));
    }
    return out;
}

std::vector<std::vector<Vec3>> hatch_path_points(const HatchData& h, const HatchPath& path, double sag) {
    return hatch_path_points(Ocs(h.extrusion), h.elevation, path, sag);
}

}  // namespace vm::dxf
