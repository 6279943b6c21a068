/*
 * Breaks an entity into exact lines and arcs, then finds where a base point projects onto them.
 * per_tan_points takes the pieces from curves, solves each one as an unbounded line or a whole
 * circle, and keeps only the points the piece really covers: by the parameter t on a line, by
 * on_arc on a circle. Nothing is stored between calls.
 */
#include "engine/snap/curves.h"

#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/entities.h"

namespace vm::snap {

namespace {

constexpr double EPS = 1e-9;
constexpr double ANGLE_TOL = 1e-7;  // degrees

double deg(double rad) { return rad * 180.0 / std::numbers::pi; }

}  // namespace

std::vector<Curve> curves(const Entity& e) {
    std::vector<Curve> out;
    switch (e.kind()) {
    case Kind::Line: {
        const auto& l = static_cast<const Line&>(e);
        out.push_back(Curve{true, l.p1, l.p2, {}, 0.0, {}, {}});
        break;
    }
    case Kind::Circle: {
        const auto& c = static_cast<const Circle&>(e);
        out.push_back(Curve{false, {}, {}, c.center, c.radius, {}, {}});
        break;
    }
    case Kind::Arc: {
        const auto& a = static_cast<const Arc&>(e);
        out.push_back(Curve{false, {}, {}, a.center, a.radius, a.start, a.end});
        break;
    }
    case Kind::Polyline: {
        const auto& pl = static_cast<const Polyline&>(e);
        for (const Segment& s : pl.segments()) {
            // Repeated vertices give no piece: two coincident ends have no direction to work with.
            if (geom::dist(s.p1, s.p2) < EPS) continue;
            if (std::abs(s.bulge) < 1e-12) {
                out.push_back(Curve{true, s.p1, s.p2, {}, 0.0, {}, {}});
                continue;
            }
            const geom::BulgeArc ba = geom::bulge_arc(s.p1, s.p2, s.bulge);
            const double a0 = ba.start;
            const double a1 = ba.start + ba.sweep;
            // A negative sweep runs clockwise, so its ends are swapped to keep the stored arc
            // counter-clockwise: start 90° with sweep −90° gives lo 0° and hi 90°.
            const double lo = ba.sweep > 0 ? a0 : a1;
            const double hi = ba.sweep > 0 ? a1 : a0;
            out.push_back(Curve{false, {}, {}, {ba.cx, ba.cy}, ba.r, num::fmod_floor(deg(lo), 360.0),
                                num::fmod_floor(deg(hi), 360.0)});
        }
        break;
    }
    default:
        break;
    }
    return out;
}

bool on_arc(Pt c, std::optional<double> start, std::optional<double> end, Pt p) {
    if (!start || !end) return true;
    // A direction just before the start still counts: with start 0° and a = −5e-8° the wrapped
    // difference is 5e-8, within ANGLE_TOL.
    const double a = deg(std::atan2(p.y - c.y, p.x - c.x));
    // geom::angle_in_arc gives the end side its slack and takes equal angles
    // as the whole circle; the start side's slack is added here.
    return geom::angle_in_arc(a, *start, *end) || num::fmod_floor(*start - a, 360.0) <= ANGLE_TOL;
}

std::vector<PerTan> per_tan_points(const Entity& e, Pt base) {
    std::vector<PerTan> out;
    for (const Curve& k : curves(e)) {
        if (k.straight) {
            const Pt ab = k.b - k.a;
            const double len2 = ab.x * ab.x + ab.y * ab.y;
            if (std::sqrt(len2) < EPS) continue;
            const Pt ap = base - k.a;
            // The foot's place as a fraction of a -> b: for (0,0)-(10,0) and base (4,3) it is 40 /
            // 100 = 0.4, hence (4,0). A foot beyond either end is dropped.
            const double t = (ap.x * ab.x + ap.y * ab.y) / len2;
            if (t >= -EPS && t <= 1.0 + EPS) out.push_back({"per", k.a + ab * t});
            continue;
        }
        const double d = geom::dist(base, k.c);
        // At the centre every radius is perpendicular, and u would divide by zero.
        if (d <= EPS) continue;
        const Pt u{(base.x - k.c.x) / d, (base.y - k.c.y) / d};
        for (const Pt q : {k.c + u * k.r, k.c - u * k.r})
            if (on_arc(k.c, k.start, k.end, q)) out.push_back({"per", q});
        // Only a base outside the circle has two tangents; the margin also keeps r / d below 1 for
        // acos. With r 5 and d 10, alpha is acos(0.5) = 60°.
        if (d > k.r + EPS) {
            const double phi = std::atan2(u.y, u.x);
            const double alpha = std::acos(k.r / d);
            for (const double ang : {phi + alpha, phi - alpha}) {
                const Pt q{k.c.x + k.r * std::cos(ang), k.c.y + k.r * std::sin(ang)};
                if (on_arc(k.c, k.start, k.end, q)) out.push_back({"tan", q});
            }
        }
    }
    return out;
}

}  // namespace vm::snap
