#include "core/model/finite_entity.h"

#include <cmath>

#include "core/geom/geom.h"
#include "core/model/dimension.h"
#include "core/model/hatch.h"

namespace vm {

bool finite_entity(const Entity& e) {
    switch (e.kind()) {
    case Kind::Line: {
        const auto& l = static_cast<const Line&>(e);
        return geom::finite(l.p1) && geom::finite(l.p2);
    }
    case Kind::PointEnt: return geom::finite(static_cast<const PointEnt&>(e).pos);
    case Kind::Circle: {
        const auto& c = static_cast<const Circle&>(e);
        return geom::finite(c.center) && std::isfinite(c.radius);
    }
    case Kind::Arc: {
        const auto& a = static_cast<const Arc&>(e);
        return geom::finite(a.center) && std::isfinite(a.radius) && std::isfinite(a.start) && std::isfinite(a.end);
    }
    case Kind::Ellipse: {
        const auto& el = static_cast<const Ellipse&>(e);
        return geom::finite(el.center) && geom::finite(el.major) && std::isfinite(el.ratio) && std::isfinite(el.start) &&
               std::isfinite(el.end);
    }
    case Kind::Polyline:
        for (const Vertex& v : static_cast<const Polyline&>(e).vertices)
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.bulge)) return false;
        return true;
    case Kind::Text:
    case Kind::LaserText: {
        const auto& t = static_cast<const Text&>(e);
        return geom::finite(t.pos) && std::isfinite(t.height) && std::isfinite(t.rotation);
    }
    case Kind::Hatch: {
        const auto& h = static_cast<const Hatch&>(e);
        for (const Path& loop : h.loops)
            for (const Pt& p : loop)
                if (!geom::finite(p)) return false;
        return std::isfinite(h.scale) && std::isfinite(h.angle);
    }
    case Kind::Dimension: {
        const auto& d = static_cast<const Dimension&>(e);
        return geom::finite(d.p1) && geom::finite(d.p2) && geom::finite(d.p3) && geom::finite(d.loc) && std::isfinite(d.angle) &&
               std::isfinite(d.radius);
    }
    case Kind::Entity: return true;
    }
    return true;
}

namespace {

bool near(double v) { return std::fabs(v) <= MAX_DRAWING_MM; }  // false for NaN
bool near(Pt p) { return near(p.x) && near(p.y); }

// Whether the arc of bulge b over the segment a-c stays near its chord: up
// to a half circle (|b| <= 1) it lies within half the chord of it, beyond
// that its sagitta, chord·|b| / 2, must be within the range (a bulge of
// 1e308 would reach to the end of the doubles). Squares, no root: this runs
// for every vertex of every polyline read.
bool bulge_near(const Vertex& a, const Vertex& c) {
    const double b = std::fabs(a.bulge);
    if (b <= 1.0) return true;
    const double dx = c.x - a.x, dy = c.y - a.y;
    return (dx * dx + dy * dy) * b * b <= 4.0 * MAX_DRAWING_MM * MAX_DRAWING_MM;
}

}  // namespace

bool within_drawing(const Entity& e) { return within_drawing(e, Pt{0.0, 0.0}); }

bool within_drawing(const Entity& e, Pt by) {
    // Each placing coordinate as translate() leaves it (p + by); adding a
    // zero changes no finite value, so the plain check is this one.
    const auto at = [by](Pt p) { return near(Pt{p.x + by.x, p.y + by.y}); };
    switch (e.kind()) {
        case Kind::Line: {
            const auto& l = static_cast<const Line&>(e);
            return at(l.p1) && at(l.p2);
        }
        case Kind::PointEnt: return at(static_cast<const PointEnt&>(e).pos);
        case Kind::Circle: {
            const auto& c = static_cast<const Circle&>(e);
            return at(c.center) && near(c.radius);
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            return at(a.center) && near(a.radius) && std::isfinite(a.start) && std::isfinite(a.end);
        }
        case Kind::Ellipse: {
            const auto& el = static_cast<const Ellipse&>(e);
            return at(el.center) && near(el.major) && near(std::hypot(el.major.x, el.major.y)) && near(el.ratio) &&
                   std::isfinite(el.start) && std::isfinite(el.end);
        }
        case Kind::Polyline: {
            const auto& pl = static_cast<const Polyline&>(e);
            const std::vector<Vertex>& v = pl.vertices;
            const auto moved = [&](std::size_t i) { return Vertex{v[i].x + by.x, v[i].y + by.y, v[i].bulge}; };
            for (std::size_t i = 0; i < v.size(); ++i) {
                const Vertex a = moved(i);
                if (!near(a.x) || !near(a.y) || !std::isfinite(a.bulge)) return false;
                if (std::fabs(a.bulge) > 1.0 && (i + 1 < v.size() || pl.closed) && !bulge_near(a, moved((i + 1) % v.size())))
                    return false;
            }
            return true;
        }
        case Kind::Text:
        case Kind::LaserText: {
            const auto& t = static_cast<const Text&>(e);
            return at(t.pos) && near(t.height) && std::isfinite(t.rotation);
        }
        case Kind::Hatch: {
            const auto& h = static_cast<const Hatch&>(e);
            for (const Path& loop : h.loops)
                for (const Pt& p : loop)
                    if (!at(p)) return false;
            return near(h.scale) && std::isfinite(h.angle);
        }
        case Kind::Dimension: {
            const auto& d = static_cast<const Dimension&>(e);
            return at(d.p1) && at(d.p2) && at(d.p3) && at(d.loc) && std::isfinite(d.angle) && near(d.radius);
        }
        case Kind::Entity: return true;
    }
    return true;
}

namespace {

// Whether every state an edit sets and every entity it adds passes `ok`.
template <class Ok>
bool every_entity(const Edit& edit, Ok ok) {
    for (const auto& [id, st] : edit.changes)
        if (st && !ok(*st)) return false;
    for (const EntityPtr& e : edit.adds)
        if (e && !ok(*e)) return false;
    return true;
}

}  // namespace

bool within_drawing(const Edit& edit) {
    return every_entity(edit, [](const Entity& e) { return within_drawing(e); });
}

bool finite_edit(const Edit& edit) {
    return every_entity(edit, [](const Entity& e) { return finite_entity(e); });
}

}  // namespace vm
