// Similarity transforms of entities, kind by kind.
#include "core/model/transform.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/hatch.h"

namespace vm::transform {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// A text whose mirrored baseline would run leftwards (or straight down) is
// turned half a turn and its left and right alignments swapped, so that it
// reads left to right or upwards and still covers the mirrored stretch of its
// baseline.
void mirror_text(Text& t, const Xf& xf) {
    const double d = xf.ang(t.rotation);
    if (d <= 90.0 || d > 270.0) {
        t.rotation = d;
        return;
    }
    t.rotation = num::fmod_floor(d + 180.0, 360.0);
    switch (t.halign) {
        case HAlign::Left: t.halign = HAlign::Right; break;
        case HAlign::Right: t.halign = HAlign::Left; break;
        case HAlign::Center: break;
    }
}

// The bindings of a mirrored angular dimension follow its swapped legs; the
// order of the keys (part of the stored state) is kept.
AssocMap swap_leg_keys(const AssocMap& m) {
    AssocMap out;
    for (const auto& [key, b] : m) {
        std::string k = key;
        if (key == "p1") k = "p2";
        else if (key == "p2") k = "p1";
        else if (key == "p1b") k = "p2b";
        else if (key == "p2b") k = "p1b";
        out.set(k, b);
    }
    return out;
}

void apply_dimension(Dimension& dim, const Xf& xf) {
    dim.p1 = xf.pt(dim.p1);
    dim.p2 = xf.pt(dim.p2);
    dim.p3 = xf.pt(dim.p3);
    dim.loc = xf.pt(dim.loc);
    dim.radius *= xf.s;
    // A measuring direction and its opposite are the same direction.
    dim.angle = num::fmod_floor(xf.ang(dim.angle), 180.0);
    if (xf.mirror && dim.kind == DimKind::Angular) {
        std::swap(dim.p1, dim.p2);
        dim.assoc = swap_leg_keys(dim.assoc);
    }
}

}  // namespace

double Xf::ang(double deg) const {
    return mirror ? num::fmod_floor(2.0 * phi - deg, 360.0) : num::fmod_floor(deg + rot, 360.0);
}

Xf rotation(Pt centre, double angle_deg) {
    double r = num::fmod_floor(angle_deg, 360.0);
    if (r == 360.0) r = 0.0;  // a tiny negative angle
    double co = 0.0, si = 0.0;
    // Quarter turns exactly: a rectangle turned by 90 degrees keeps whole coordinates.
    if (r == 0.0) co = 1.0;
    else if (r == 90.0) si = 1.0;
    else if (r == 180.0) co = -1.0;
    else if (r == 270.0) si = -1.0;
    else {
        co = std::cos(r * kDeg);
        si = std::sin(r * kDeg);
    }
    Xf x;
    x.a = co;
    x.b = -si;
    x.c = si;
    x.d = co;
    x.tx = centre.x - (co * centre.x - si * centre.y);
    x.ty = centre.y - (si * centre.x + co * centre.y);
    x.s = 1.0;
    x.rot = r;
    return x;
}

Xf scaling(Pt centre, double k) {
    Xf x;
    x.a = k;
    x.d = k;
    x.tx = centre.x - k * centre.x;
    x.ty = centre.y - k * centre.y;
    x.s = std::fabs(k);
    // k I with k < 0 is the scaling by |k| and a half turn.
    x.rot = k < 0.0 ? 180.0 : 0.0;
    return x;
}

Xf mirror(Pt p1, Pt p2) {
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    const double phi = std::atan2(dy, dx);
    // cos 2phi and sin 2phi from the unit direction: exact for lines parallel
    // to an axis. Two equal points give phi 0, as atan2 does.
    const double len = std::hypot(dx, dy);
    const double ux = len > 0.0 ? dx / len : 1.0;
    const double uy = len > 0.0 ? dy / len : 0.0;
    const double c2 = ux * ux - uy * uy;
    const double s2 = 2.0 * ux * uy;
    Xf x;
    x.a = c2;
    x.b = s2;
    x.c = s2;
    x.d = -c2;
    x.tx = p1.x - (c2 * p1.x + s2 * p1.y);
    x.ty = p1.y - (s2 * p1.x - c2 * p1.y);
    x.s = 1.0;
    x.rot = 0.0;
    x.mirror = true;
    x.phi = phi * (180.0 / std::numbers::pi);
    return x;
}

void apply(Entity& e, const Xf& xf) {
    switch (e.kind()) {
        case Kind::Line: {
            auto& l = static_cast<Line&>(e);
            l.p1 = xf.pt(l.p1);
            l.p2 = xf.pt(l.p2);
            break;
        }
        case Kind::PointEnt: {
            auto& p = static_cast<PointEnt&>(e);
            p.pos = xf.pt(p.pos);
            break;
        }
        case Kind::Circle: {
            auto& c = static_cast<Circle&>(e);
            c.center = xf.pt(c.center);
            c.radius *= xf.s;
            break;
        }
        case Kind::Arc: {
            auto& a = static_cast<Arc&>(e);
            a.center = xf.pt(a.center);
            a.radius *= xf.s;
            const double s0 = xf.ang(a.start), e0 = xf.ang(a.end);
            // A mirror reverses the sense of rotation: the arc still runs
            // counter-clockwise, now from the image of its old end.
            if (xf.mirror) {
                a.start = e0;
                a.end = s0;
            } else {
                a.start = s0;
                a.end = e0;
            }
            break;
        }
        case Kind::Ellipse: {
            auto& el = static_cast<Ellipse&>(e);
            const bool full = el.is_full();
            el.center = xf.pt(el.center);
            el.major = xf.vec(el.major);
            // A mirror turns the minor axis against the major one, so the
            // parameter runs the other way.
            if (xf.mirror && !full) {
                const double s0 = el.start;
                el.start = num::fmod_floor(-el.end, 2 * std::numbers::pi);
                el.end = num::fmod_floor(-s0, 2 * std::numbers::pi);
            }
            break;
        }
        case Kind::Polyline: {
            auto& pl = static_cast<Polyline&>(e);
            for (Vertex& v : pl.vertices) {
                const Pt q = xf.pt({v.x, v.y});
                // 0.0 - b keeps a straight segment's bulge +0, never -0.
                v = {q.x, q.y, xf.mirror ? 0.0 - v.bulge : v.bulge};
            }
            break;
        }
        case Kind::Text:
        case Kind::LaserText: {
            auto& t = static_cast<Text&>(e);
            t.pos = xf.pt(t.pos);
            t.height *= xf.s;
            if (xf.mirror) mirror_text(t, xf);
            else t.rotation = xf.ang(t.rotation);
            break;
        }
        case Kind::Hatch: {
            auto& h = static_cast<Hatch&>(e);
            for (Path& loop : h.loops)
                for (Pt& p : loop) p = xf.pt(p);
            // A mirrored hatch keeps its look: the pattern is not mirrored.
            if (!xf.mirror) h.angle = num::fmod_floor(h.angle + xf.rot, 360.0);
            // A scale of 0 draws as 1, so it scales as 1.
            h.scale = (h.scale == 0.0 ? 1.0 : h.scale) * xf.s;
            break;
        }
        case Kind::Dimension:
            apply_dimension(static_cast<Dimension&>(e), xf);
            break;
        case Kind::Entity:
            throw TransformError("Nieobsługiwany typ: " + std::string(e.class_name()));
    }
    e.invalidate();
}

}  // namespace vm::transform
