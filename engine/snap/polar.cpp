/*
 * Locks the direction from a base point to the nearest multiple of an angle step. polar_track does
 * so for a moving cursor and prefers an edge crossing near the projected point; polar_through
 * accepts a point only if it already lies on such a ray.
 */
#include "engine/snap/polar.h"

#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"

namespace vm::snap {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

PolarInfo info_at(Pt base, double angle) {
    return PolarInfo{base, {std::cos(angle * DEG), std::sin(angle * DEG)}, num::fmod_floor(angle, 360.0)};
}

}  // namespace

// In the default rounding mode a tie goes to the even multiple: with step 45, 22.5° gives 0° and
// 67.5° gives 90°.
double polar_round(double dir_deg, double step) { return std::nearbyint(dir_deg / step) * step; }

std::optional<PolarResult> polar_track(Pt base, Pt cur, double scale, double step, const EdgeSource& edges,
                                       const std::set<int>* exclude) {
    const Pt d = cur - base;
    const double len = std::hypot(d.x, d.y);
    if (len * scale < POLAR_MIN_PX) return std::nullopt;
    const double dir = std::atan2(d.y, d.x) / DEG;
    const double angle = polar_round(dir, step);
    const PolarInfo info = info_at(base, angle);
    const Pt u = info.u;
    const double t = d.x * u.x + d.y * u.y;
    if (t <= 0) return std::nullopt;
    // u has unit length, so the cross product is the cursor's distance from the ray, which scale
    // turns into pixels.
    if (std::abs(d.x * u.y - d.y * u.x) * scale > POLAR_OFF_PX) return std::nullopt;
    const Pt proj = base + u * t;
    if (const auto q = edge_crossing(base, u, true, proj, SNAP_TOL_PX / scale, edges, exclude))
        return PolarResult{SnapHit{"polint", *q, std::nullopt, std::nullopt}, info};
    return PolarResult{SnapHit{"polar", proj, std::nullopt, std::nullopt}, info};
}

std::optional<PolarInfo> polar_through(Pt base, Pt p, double step) {
    if (geom::dist(base, p) <= 1e-9) return std::nullopt;
    const double dir = std::atan2(p.y - base.y, p.x - base.x) / DEG;
    const double angle = polar_round(dir, step);
    if (std::abs(dir - angle) > 1e-6) return std::nullopt;
    return info_at(base, angle);
}

}  // namespace vm::snap
