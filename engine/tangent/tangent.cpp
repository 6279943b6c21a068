/*
 * Builds tangent lines and the two-circle belt as Edits for the caller to apply. curve_at reduces
 * a clicked entity to one Curve, and the tan_ functions work on such curves. For a line they
 * compute the possible touch points, drop those an arc cannot offer, keep the one nearest the
 * click, and only then fill the Edit, with lengthen adding a grown arc to it. No state is kept
 * between calls, and a refusal is thrown as EditError, so no half-filled Edit reaches the caller.
 */
#include "engine/tangent/tangent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "engine/snap/curves.h"

namespace vm::tangent {

namespace {

constexpr double EPS = 1e-9;     // a picked line without length
constexpr double TOL = 1e-7;     // on or inside a circle, distinct points, zero-length results
constexpr double ON_SEG = 1e-6;  // the end of a perpendicular tangent lies on the picked segment

double deg(double rad) { return rad * 180.0 / std::numbers::pi; }
double rad(double d) { return d * std::numbers::pi / 180.0; }
double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }

std::string fmt(double v) { return num::shown(v, 3); }

// dir(φ + A) from u = dir(φ), cos A and sin A. Turning the unit vector
// instead of adding angles keeps exact cases exact: the tangent from (20,0)
// to the circle r 10 at the origin touches at x = 5, not 5.000000000000001.
Pt turn(Pt u, double cos_a, double sin_a) { return {u.x * cos_a - u.y * sin_a, u.x * sin_a + u.y * cos_a}; }

// Divides by the length, so v must not be zero; tan_circle_line refuses a line without length
// before calling it.
Pt unit(Pt v) {
    const double l = std::hypot(v.x, v.y);
    return {v.x / l, v.y / l};
}

double dist_to_segment(Pt p, Pt a, Pt b) {
    const Pt ab = b - a;
    // The squared length of the segment. A segment that short is treated as the point a, which
    // avoids dividing by nearly zero.
    const double q = dot(ab, ab);
    if (q < EPS) return geom::dist(p, a);
    const double t = std::clamp(dot(p - a, ab) / q, 0.0, 1.0);
    return geom::dist(p, a + ab * t);
}

// A touch point counts when it lies on the curve as it is, or when lengthen can bring the arc to
// it: extend is on and the entity itself is an arc.
bool usable(const Curve& cv, Pt p, bool extend) { return cv.on(p) || (extend && cv.a0 && cv.whole); }

[[noreturn]] void off_arc(bool extend) { throw EditError(std::string(extend ? OFF_ARC_EXTEND_MSG : OFF_ARC_MSG)); }

// Lengthens the Arc entity of cv to reach p the shorter way; whether it did.
bool lengthen(const Document& doc, const Curve& cv, Pt p, bool extend, Edit& ed) {
    if (!extend || cv.kind != CurveKind::Circle || !cv.a0 || !cv.whole || cv.on(p)) return false;
    const Entity* e = doc.entities.get(cv.eid);
    if (!e || e->kind() != Kind::Arc) return false;
    const auto& arc = static_cast<const Arc&>(*e);
    // All three angles are brought into 0 to 360, so arcs across 0° need no special case. For an
    // arc from 0 to 90 and theta 120, grow_end is 30 and grow_start 240, so the end moves to 120;
    // for theta 350 they are 260 and 10, so the start moves to 350.
    const double theta = num::fmod_floor(deg(std::atan2(p.y - cv.c.y, p.x - cv.c.x)), 360.0);
    const double grow_end = num::fmod_floor(theta - arc.end, 360.0);
    const double grow_start = num::fmod_floor(arc.start - theta, 360.0);
    // The new angle goes into a separate state handed to the Edit; the arc in the document is left
    // as it is.
    EntityPtr st = arc.state();
    auto& a = static_cast<Arc&>(*st);
    if (grow_end <= grow_start)
        a.end = theta;
    else
        a.start = theta;
    ed.set_change(cv.eid, std::move(st));
    return true;
}

EntityPtr new_line(Pt a, Pt b, const modify::Attrs& attrs) {
    EntityPtr l = make<Line>(a, b);
    modify::apply_attrs(*l, attrs);
    return l;
}

void need_circle(const Curve& cv) {
    if (cv.kind != CurveKind::Circle) throw EditError(std::string(CIRCLE_PICK_MSG));
}

}  // namespace

bool Curve::on(Pt p) const {
    if (!a0 || !a1) return true;
    return geom::angle_in_arc(deg(std::atan2(p.y - c.y, p.x - c.x)), *a0, *a1);
}

bool Curve::same_circle(const Curve& o) const { return geom::dist(c, o.c) < TOL && std::fabs(r - o.r) < TOL; }

std::optional<Curve> curve_at(const Entity* e, Pt p) {
    if (!e) return std::nullopt;
    // Taken from the entity and not from the piece: a round side of a polyline also becomes a
    // Circle curve, but with whole false, so lengthen refuses it.
    const bool whole = e->kind() == Kind::Circle || e->kind() == Kind::Arc;
    std::optional<Curve> best;
    double best_d = std::numeric_limits<double>::infinity();
    for (const snap::Curve& k : snap::curves(*e)) {
        Curve cv;
        cv.eid = e->id;
        double d = 0.0;
        if (k.straight) {
            cv.kind = CurveKind::Line;
            cv.a = k.a;
            cv.b = k.b;
            d = dist_to_segment(p, k.a, k.b);
        } else {
            cv.kind = CurveKind::Circle;
            cv.c = k.c;
            cv.r = k.r;
            cv.a0 = k.start;
            cv.a1 = k.end;
            cv.whole = whole;
            // Beside the arc the distance is measured to the circle; past its ends the nearer end
            // point counts, so a click near the missing part does not seem close. on() is false
            // only when both angles are set, so reading them below is valid.
            if (cv.on(p)) {
                d = std::fabs(geom::dist(p, k.c) - k.r);
            } else {
                const Pt s = k.c + Pt{std::cos(rad(*k.start)), std::sin(rad(*k.start))} * k.r;
                const Pt t = k.c + Pt{std::cos(rad(*k.end)), std::sin(rad(*k.end))} * k.r;
                d = std::min(geom::dist(p, s), geom::dist(p, t));
            }
        }
        if (d < best_d) {
            best_d = d;
            best = cv;
        }
    }
    return best;
}

std::array<Pt, 2> point_tangents(Pt P, Pt c, double r) {
    const double d = geom::dist(P, c);
    if (d < r - TOL) throw EditError(std::string(INSIDE_MSG));
    if (d < r + TOL) throw EditError(std::string(ON_CIRCLE_MSG));
    // Here d exceeds r, so the division is sound. For P (20,0) and r 10 at the origin: d = 20, u =
    // (1,0), k = 0.5, s = 0.866, and the radius turned both ways gives (5, ±8.660).
    const Pt u = (P - c) * (1.0 / d);
    const double k = r / d;
    const double s = std::sqrt(std::max(0.0, 1.0 - k * k));
    return {c + turn(u, k, s) * r, c + turn(u, k, -s) * r};
}

std::vector<CommonTangent> circle_tangents(Pt c1, double r1, Pt c2, double r2) {
    const double d = geom::dist(c1, c2);
    if (d < TOL) throw EditError(std::string(CONCENTRIC_MSG));
    if (d < std::fabs(r1 - r2) - TOL) throw EditError(std::string(NESTED_MSG));
    const Pt u = (c2 - c1) * (1.0 / d);
    std::vector<CommonTangent> out;
    // An outer tangent has the same unit normal n at both circles, and n·u = (r1 − r2) / d. For r
    // 10 at the origin and r 5 at (50,0), kb = 0.1, so n = (0.1, 0.995) touches at (1, 9.950) and
    // (50.5, 4.975). The clamp is needed because the nested check lets d fall short of the radius
    // difference by up to TOL, which would make the square root NaN.
    const double kb = std::clamp((r1 - r2) / d, -1.0, 1.0);
    const double sb = std::sqrt(1.0 - kb * kb);
    for (const double sg : {1.0, -1.0}) {
        const Pt n = turn(u, kb, sg * sb);
        const Pt t1 = c1 + n * r1, t2 = c2 + n * r2;
        // Where the circles touch from inside, both touch points fall together and no line is
        // left; out then stays empty and the refusal at the end applies.
        if (geom::dist(t1, t2) > TOL) out.push_back({t1, t2, true});
    }
    // Circles that touch from outside are left out, since their crossed tangents would shrink to
    // the touching point.
    if (d > r1 + r2 + TOL) {
        const double kg = (r1 + r2) / d;
        const double sgm = std::sqrt(std::max(0.0, 1.0 - kg * kg));
        for (const double sg : {1.0, -1.0}) {
            const Pt n = turn(u, kg, sg * sgm);
            // The minus puts the second touch point on the opposite side, so the line crosses
            // between the circles. With both radii 10 and centres (0,0) and (50,0), kg = 0.4 gives
            // (4, 9.165) and (46, −9.165).
            out.push_back({c1 + n * r1, c2 - n * r2, false});
        }
    }
    if (out.empty()) throw EditError(std::string(TOUCH_INSIDE_MSG));
    return out;
}

std::array<Vertex, 4> belt_vertices(Pt c1, double r1, Pt c2, double r2) {
    const double d = geom::dist(c1, c2);
    // Stricter than the check in circle_tangents: d must exceed the radius difference, which keeps
    // k away from ±1 and so both bulge divisions below away from zero.
    if (d < std::fabs(r1 - r2) + TOL) throw EditError(std::string(BELT_NESTED_MSG));
    const Pt u = (c2 - c1) * (1.0 / d);
    const double k = std::clamp((r1 - r2) / d, -1.0, 1.0);  // cos β
    const double s = std::sqrt(1.0 - k * k);                // sin β
    const Pt right = turn(u, k, -s), left = turn(u, k, s);  // dir(φ − β), dir(φ + β)
    // tan(2β / 4) and tan((2π − 2β) / 4) by the half-angle formulas, exact
    // for equal circles (bulge 1).
    const double b2 = std::sqrt((1.0 - k) / (1.0 + k));
    // The reciprocal of b2, as the two arcs together make a full turn. With radii 30 and 10 and
    // centres 40 apart, k = 0.5 and β = 60°: the arc on circle 2 spans 120° with bulge 0.577, the
    // one on circle 1 spans 240° with bulge 1.732.
    const double b1 = std::sqrt((1.0 + k) / (1.0 - k));
    const Pt v0 = c1 + right * r1, v1 = c2 + right * r2, v2 = c2 + left * r2, v3 = c1 + left * r1;
    return {Vertex{v0.x, v0.y, 0.0}, Vertex{v1.x, v1.y, b2}, Vertex{v2.x, v2.y, 0.0}, Vertex{v3.x, v3.y, b1}};
}

Edit tan_point_circle(const Document& doc, Pt P, const std::optional<Curve>& cv, Pt pick, bool extend,
                      const modify::Attrs& attrs, bool reverse) {
    if (!cv || cv->kind != CurveKind::Circle) throw EditError(std::string(CIRCLE_PICK_MSG));
    std::optional<Pt> T;
    double best = std::numeric_limits<double>::infinity();
    for (const Pt q : point_tangents(P, cv->c, cv->r)) {
        if (!usable(*cv, q, extend)) continue;
        // The test for an empty T accepts the first usable point even when dq does not compare
        // below infinity.
        if (const double dq = geom::dist(q, pick); dq < best || !T) {
            best = dq;
            T = q;
        }
    }
    if (!T) off_arc(extend);
    Edit ed;
    ed.adds.push_back(reverse ? new_line(*T, P, attrs) : new_line(P, *T, attrs));
    ed.msg = "Narysowano linię styczną, długość " + fmt(geom::dist(P, *T)) + " mm";
    if (lengthen(doc, *cv, *T, extend, ed)) ed.msg += EXTENDED_NOTE;
    return ed;
}

Edit tan_circle_line(const Document& doc, const Curve& cv, Pt pick1, const Curve& ln, Pt pick2, bool parallel,
                     bool extend, const modify::Attrs& attrs) {
    need_circle(cv);
    if (geom::dist(ln.a, ln.b) < EPS) throw EditError(std::string(ZERO_LINE_MSG));
    const Pt u = unit(ln.b - ln.a);
    const Pt n{-u.y, u.x};
    // The radius to a touch point is at right angles to the tangent. A tangent perpendicular to
    // the line therefore touches along the line's direction u, a parallel one along its normal n.
    const Pt side = parallel ? n : u;
    std::optional<Pt> T;
    double best = std::numeric_limits<double>::infinity();
    for (const Pt q : {cv.c + side * cv.r, cv.c - side * cv.r}) {
        if (!usable(cv, q, extend)) continue;
        if (const double dq = geom::dist(q, pick1); dq < best || !T) {
            best = dq;
            T = q;
        }
    }
    if (!T) off_arc(extend);
    Edit ed;
    Pt E;
    if (!parallel) {
        // The foot of the perpendicular from T on the endless line, so it may lie beyond the
        // picked segment; the message then says so.
        E = ln.a + u * dot(*T - ln.a, u);
        const double l = geom::dist(*T, E);
        if (l < TOL) throw EditError(std::string(PERP_ZERO_MSG));
        ed.msg = "Narysowano linię styczną prostopadłą do wskazanej linii, długość " + fmt(l) + " mm";
        if (dist_to_segment(E, ln.a, ln.b) >= ON_SEG) ed.msg += PERP_BEYOND_NOTE;
    } else {
        // Abeam the end of the line nearer the click (a first on a tie), or
        // the other end when that one lies abeam T itself.
        const bool b_first = geom::dist(ln.b, pick2) < geom::dist(ln.a, pick2);
        std::optional<Pt> end;
        for (const Pt q : b_first ? std::array<Pt, 2>{ln.b, ln.a} : std::array<Pt, 2>{ln.a, ln.b}) {
            // Signed distance along the line from T to the point abeam q. With T (0,10) and a line
            // from (5,−10) to (30,−10), the end (5,−10) gives 5, so the tangent ends at (5,10).
            const double along = dot(q - *T, u);
            if (std::fabs(along) > TOL) {
                end = *T + u * along;
                break;
            }
        }
        if (!end) throw EditError(std::string(PAR_ZERO_MSG));
        E = *end;
        ed.msg = "Narysowano linię styczną równoległą, długość " + fmt(geom::dist(*T, E)) + " mm, odstęp od linii " +
                 fmt(std::fabs(dot(*T - ln.a, n))) + " mm";
    }
    ed.adds.push_back(new_line(*T, E, attrs));
    if (lengthen(doc, cv, *T, extend, ed)) ed.msg += EXTENDED_NOTE;
    return ed;
}

Edit tan_circle_circle(const Document& doc, const Curve& cv1, Pt pick1, const Curve& cv2, Pt pick2, bool extend,
                       bool trim, const modify::Attrs& attrs) {
    need_circle(cv1);
    need_circle(cv2);
    // Compared by geometry and not by id, so two arcs of one circle are refused as well, before
    // either construction starts.
    if (cv1.same_circle(cv2)) throw EditError(std::string(SAME_CIRCLE_MSG));
    if (trim) {
        const Entity* e1 = doc.entities.get(cv1.eid);
        // The belt removes both source entities, so each must be a circle or arc of its own; a
        // polyline side would take its whole polyline with it. Arcs pass too, and their full radii
        // are used.
        if (!cv1.whole || !cv2.whole || cv1.eid == cv2.eid || !e1 || !doc.entities.contains(cv2.eid))
            throw EditError(std::string(BELT_KIND_MSG));
        const std::array<Vertex, 4> v = belt_vertices(cv1.c, cv1.r, cv2.c, cv2.r);
        EntityPtr pl = make<Polyline>(std::vector<Vertex>(v.begin(), v.end()), true);
        modify::apply_attrs(*pl, modify::attrs(*e1));
        Edit ed;
        ed.removes = {cv1.eid, cv2.eid};
        ed.adds.push_back(std::move(pl));
        ed.msg = "Gotowe: jeden zamknięty kształt (pas) — 2 linie po " +
                 fmt(std::hypot(v[1].x - v[0].x, v[1].y - v[0].y)) + " mm i łuki R" + fmt(cv1.r) + " / R" + fmt(cv2.r) +
                 ", odległość środków " + fmt(geom::dist(cv1.c, cv2.c)) + " mm";
        return ed;
    }
    std::optional<CommonTangent> win;
    double best = std::numeric_limits<double>::infinity();
    for (const CommonTangent& t : circle_tangents(cv1.c, cv1.r, cv2.c, cv2.r)) {
        if (!usable(cv1, t.t1, extend) || !usable(cv2, t.t2, extend)) continue;
        // The sum of both distances decides, so each click has a say in which side is chosen.
        if (const double s = geom::dist(t.t1, pick1) + geom::dist(t.t2, pick2); s < best || !win) {
            best = s;
            win = t;
        }
    }
    if (!win) off_arc(extend);
    Edit ed;
    ed.adds.push_back(new_line(win->t1, win->t2, attrs));
    ed.msg = std::string("Narysowano linię styczną ") + (win->outer ? "zewnętrzną" : "krzyżową (wewnętrzną)") +
             ", długość " + fmt(geom::dist(win->t1, win->t2)) + " mm";
    // Both calls run before the test: joined directly by ||, a first success would skip the second
    // arc and leave it short of the line.
    const bool grew1 = lengthen(doc, cv1, win->t1, extend, ed);
    const bool grew2 = lengthen(doc, cv2, win->t2, extend, ed);
    if (grew1 || grew2) ed.msg += EXTENDED_NOTE;
    return ed;
}

std::vector<CommonTangent> tangent_solutions(const Curve& cv1, const Curve& cv2) {
    std::vector<CommonTangent> out;
    // A pair that circle_tangents refuses raises EditError here too; an empty result means that
    // tangents exist but none touches both arcs.
    for (const CommonTangent& t : circle_tangents(cv1.c, cv1.r, cv2.c, cv2.r))
        if (cv1.on(t.t1) && cv2.on(t.t2)) out.push_back(t);
    return out;
}

}  // namespace vm::tangent
