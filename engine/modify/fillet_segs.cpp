/*
 * Finds the fillet arc by geometry of loci: offset_curves lists where a centre at distance R from
 * one primitive can lie, and fillet_segs crosses the lists of both primitives. foot then projects
 * each crossing back onto the primitives to get the tangent points, and the candidate closest to
 * the picks is turned into a bulge. No state is kept between calls.
 */
#include "engine/modify/fillet_segs.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "core/model/edit.h"

namespace vm::modify {
namespace {

// The curves on which the centre of an arc of radius R touching s lies.
std::vector<Seg> offset_curves(const Seg& s, double R) {
    if (!s.is_arc()) {
        if (geom::dist(s.a, s.b) < EPS) throw EditError(std::string(FILLET_KIND_MSG));
        return {offset_seg(s, R), offset_seg(s, -R)};
    }
    std::vector<Seg> out{Seg::arc(s.c, s.r + R, 0.0, TWO_PI)};
    // With r - R at or below 1e-7 the inner circle would shrink to a point or turn inside out, so
    // only the outer one is offered.
    if (s.r - R > 1e-7) out.push_back(Seg::arc(s.c, s.r - R, 0.0, TWO_PI));
    return out;
}

}  // namespace

Pt foot(const Seg& s, Pt c) {
    if (!s.is_arc()) {
        const Pt d = s.b - s.a;
        const double q = d.x * d.x + d.y * d.y;
        // q is the squared length and the divisor below; a line this short answers with its own
        // start.
        if (q < EPS) return s.a;
        const Pt ac = c - s.a;
        return s.a + d * ((ac.x * d.x + ac.y * d.y) / q);
    }
    const double dc = geom::dist(c, s.c);
    if (dc < EPS) return s.start();
    return s.c + (c - s.c) * (s.r / dc);
}

FilletArc fillet_segs(const Seg& s1, Pt p1, const Seg& s2, Pt p2, double R) {
    // Written as a negation so that NaN is refused too.
    if (!(R > 0.0)) throw EditError(std::string(FILLET_RADIUS_MSG));
    const std::vector<Seg> o1 = offset_curves(s1, R);
    const std::vector<Seg> o2 = offset_curves(s2, R);
    const double tol = 1e-6 * std::max(1.0, R);
    double best = std::numeric_limits<double>::infinity();
    FilletArc out;
    for (const Seg& a : o1)
        for (const Seg& b : o2)
            for (const Pt& c : intersect(a, b, true, true)) {
                const Pt t1 = foot(s1, c), t2 = foot(s2, c);
                if (std::fabs(geom::dist(c, t1) - R) > tol || std::fabs(geom::dist(c, t2) - R) > tol) continue;
                // Where the primitives themselves touch, both feet can coincide, and no arc can be
                // drawn between them.
                if (geom::dist(t1, t2) <= 1e-9) continue;
                const double score = geom::dist(t1, p1) + geom::dist(t2, p2);
                if (score < best) {
                    best = score;
                    out = FilletArc{c, t1, t2, 0.0};
                }
            }
    if (!std::isfinite(best)) throw EditError(std::string(FILLET_NONE_MSG));
    const double pi = std::numbers::pi;
    const double a1 = std::atan2(out.t1.y - out.c.y, out.t1.x - out.c.x);
    const double a2 = std::atan2(out.t2.y - out.c.y, out.t2.x - out.c.x);
    // Wraps the turn into -180..180 degrees. For t1 at -90 and t2 at 180 the difference 270
    // becomes -90, so the arc goes clockwise with bulge -tan(22.5 degrees).
    const double sweep = num::fmod_floor(a2 - a1 + pi, TWO_PI) - pi;
    out.bulge = std::tan(sweep / 4.0);
    return out;
}

}  // namespace vm::modify
