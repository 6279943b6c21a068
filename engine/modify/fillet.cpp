// Fillet and chamfer between two picked objects; the polyline vertices are in
// fillet_polyline.cpp.
#include "engine/modify/fillet.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/geom/num.h"
#include "core/modify/entity_segs.h"
#include "engine/modify/fillet_corner.h"

namespace vm::modify {
namespace {

double degrees(double rad) { return rad * (180.0 / std::numbers::pi); }

[[noreturn]] void fail(std::string_view msg) { throw EditError(std::string(msg)); }

// One arm of a two-line corner: the end of the line on the pick's side of x
// (the other end when that one lies on x), the unit vector towards it and its
// distance from x.
struct Arm {
    Pt far;
    Pt u;
    double len = 0.0;
};

// The end of s on the pick's side of x.
Pt far_end(const Seg& s, Pt pick, Pt x) {
    Pt far = s.param(pick, false) >= s.param(x, false) ? s.b : s.a;
    if (geom::dist(far, x) < 1e-9) far = far == s.b ? s.a : s.b;
    return far;
}

Arm arm_of(const Seg& s, Pt pick, Pt x) {
    const Pt far = far_end(s, pick, x);
    const double len = geom::dist(far, x);
    return {far, (far - x) * (1.0 / len), len};
}

// A line, an arc or a circle as one primitive; anything else cannot be
// rounded, nor a line without length (it has no direction).
Seg seg_of_simple(const Entity& e) {
    switch (e.kind()) {
        case Kind::Line: {
            const auto& l = static_cast<const Line&>(e);
            if (geom::dist(l.p1, l.p2) < EPS) fail(FILLET_KIND_MSG);
            return Seg::line(l.p1, l.p2);
        }
        case Kind::Arc:
        case Kind::Circle: return segs_of(e).front();
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Ellipse:
        case Kind::Polyline:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension: break;
    }
    fail(FILLET_KIND_MSG);
}

// The state of a line or an arc trimmed or extended to its tangent point t,
// keeping the side of the pick; none for a circle.
EntityPtr trimmed_state(const Entity& e, const Seg& s, Pt t, Pt pick) {
    if (e.kind() == Kind::Circle) return nullptr;
    EntityPtr st = e.state();
    if (e.kind() == Kind::Line) {
        auto& l = static_cast<Line&>(*st);
        l.p1 = far_end(s, pick, t);
        l.p2 = t;
    } else {
        auto& a = static_cast<Arc&>(*st);
        const double at = num::fmod_floor(degrees(std::atan2(t.y - a.center.y, t.x - a.center.x)), 360.0);
        const double ap = degrees(std::atan2(pick.y - a.center.y, pick.x - a.center.x));
        double sw = num::fmod_floor(a.end - a.start, 360.0);
        if (sw <= 1e-9) sw = 360.0;
        const double ut = num::fmod_floor(at - a.start, 360.0);
        const double up = num::fmod_floor(ap - a.start, 360.0);
        if (ut <= sw + 1e-9) {
            (up > ut ? a.start : a.end) = at;
        } else {
            (ut - sw < 360.0 - ut ? a.end : a.start) = at;
        }
    }
    st->invalidate();
    return st;
}

// The tangent arc from t1 to t2 with the given bulge, stored counter-clockwise.
EntityPtr fillet_arc(Pt t1, Pt t2, double bulge, const Entity& first) {
    return poly_from({seg_from_bulge(t1, t2, bulge)}, false, attrs(first));
}

Edit fillet_curves(const Entity& e1, Pt p1, const Entity& e2, Pt p2, double R) {
    const Seg s1 = seg_of_simple(e1);
    const Seg s2 = seg_of_simple(e2);
    if (R <= 0.0) fail(FILLET_ZERO_MSG);
    const FilletArc f = fillet_segs(s1, p1, s2, p2, R);
    Edit ed;
    if (EntityPtr st = trimmed_state(e1, s1, f.t1, p1)) ed.set_change(e1.id, st);
    if (EntityPtr st = trimmed_state(e2, s2, f.t2, p2)) ed.set_change(e2.id, st);
    ed.adds.push_back(fillet_arc(f.t1, f.t2, f.bulge, e1));
    ed.msg = std::string(corner_word(CornerMode::Fillet)) + ".";
    return ed;
}

Edit two_lines(const Line& l1, Pt p1, const Line& l2, Pt p2, CornerMode mode, double a, double b) {
    if (mode == CornerMode::Fillet && (geom::dist(l1.p1, l1.p2) < EPS || geom::dist(l2.p1, l2.p2) < EPS))
        fail(FILLET_KIND_MSG);
    const Seg s1 = Seg::line(l1.p1, l1.p2), s2 = Seg::line(l2.p1, l2.p2);
    const std::vector<Pt> xs = intersect(s1, s2, true, true);
    if (xs.empty()) fail(PARALLEL_MSG);
    const Pt x = xs.front();
    const Arm a1 = arm_of(s1, p1, x), a2 = arm_of(s2, p2, x);
    const CornerCut c = corner_cut(x, a1.u, a2.u, mode, a, mode == CornerMode::Chamfer ? b : a);
    if (c.t1 > a1.len + 1e-9 || c.t2 > a2.len + 1e-9) fail(TOO_BIG_LINES_MSG);

    Edit ed;
    EntityPtr st1 = l1.state(), st2 = l2.state();
    static_cast<Line&>(*st1).p1 = a1.far;
    static_cast<Line&>(*st1).p2 = c.p1;
    static_cast<Line&>(*st2).p1 = a2.far;
    static_cast<Line&>(*st2).p2 = c.p2;
    st1->invalidate();
    st2->invalidate();
    ed.set_change(l1.id, st1);
    ed.set_change(l2.id, st2);
    if (mode == CornerMode::Fillet && a > 0.0) {
        ed.adds.push_back(fillet_arc(c.p1, c.p2, c.bulge, l1));
    } else if (mode == CornerMode::Chamfer && (c.t1 > 0.0 || c.t2 > 0.0)) {
        EntityPtr cut = make<Line>(c.p1, c.p2);
        apply_attrs(*cut, attrs(l1));
        ed.adds.push_back(cut);
    }
    ed.msg = ed.adds.empty() ? std::string(CLOSED_MSG) : std::string(corner_word(mode)) + ".";
    return ed;
}

}  // namespace

std::string_view corner_word(CornerMode mode) { return mode == CornerMode::Fillet ? "Zaokrąglono" : "Sfazowano"; }

CornerCut corner_cut(Pt v, Pt u1, Pt u2, CornerMode mode, double a, double b) {
    const double pi = std::numbers::pi;
    const double theta = std::acos(std::clamp(u1.x * u2.x + u1.y * u2.y, -1.0, 1.0));
    if (theta < 1e-6 || theta > pi - 1e-6) fail(NO_CORNER_MSG);
    CornerCut c;
    if (mode == CornerMode::Fillet) {
        c.t1 = c.t2 = a / std::tan(theta / 2.0);
    } else {
        c.t1 = a;
        c.t2 = b;
    }
    c.p1 = v + u1 * c.t1;
    c.p2 = v + u2 * c.t2;
    if (mode == CornerMode::Fillet && a > 0.0) {
        const double turn = -u1.x * u2.y + u1.y * u2.x;  // (-u1) x u2
        c.bulge = std::tan((pi - theta) / 4.0) * (turn >= 0.0 ? 1.0 : -1.0);
    }
    return c;
}

Edit corner(const Document& doc, int e1id, Pt p1, int e2id, Pt p2, CornerMode mode, double a, std::optional<double> b) {
    const double bb = b.value_or(a);
    const Entity* e1 = doc.entities.get(e1id);
    const Entity* e2 = doc.entities.get(e2id);
    if (!e1 || !e2) fail(CORNER_PICK_MSG);
    if (e1 == e2 && e1->kind() == Kind::Polyline) {
        const auto& pl = static_cast<const Polyline&>(*e1);
        const std::size_t k = vertex_between(pl, seg_index(pl, p1), seg_index(pl, p2));
        EntityPtr st = pl.state();
        static_cast<Polyline&>(*st).vertices = corner_polyline(pl, k, mode, a, bb);
        st->invalidate();
        Edit ed;
        ed.set_change(pl.id, st);
        ed.msg = std::string(corner_word(mode)) + " narożnik.";
        return ed;
    }
    if (e1->kind() != Kind::Line || e2->kind() != Kind::Line) {
        if (mode == CornerMode::Chamfer) fail(CHAMFER_KIND_MSG);
        return fillet_curves(*e1, p1, *e2, p2, a);
    }
    return two_lines(static_cast<const Line&>(*e1), p1, static_cast<const Line&>(*e2), p2, mode, a, bb);
}

}  // namespace vm::modify
