// What a drive does to one entity: which point moves a curve, stretching
// the ends on the moving side, giving an arc a new radius. Kept apart from
// the grouping of contours so that every way of finding what moves (the
// drive's own and the plain one its tests compare it with) changes entities
// the same way.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <string_view>

#include "core/entities.h"
#include "core/geom.h"

namespace vm::drive::edits {

inline double box_area(const Box& b) { return (b.xmax - b.xmin) * (b.ymax - b.ymin); }

// Box a lies inside box b: within b grown by 1e-9 and strictly smaller, so
// two equal boxes are not inside each other.
inline bool box_inside(const Box& a, const Box& b) {
    constexpr double g = 1e-9;
    return a.xmin >= b.xmin - g && a.ymin >= b.ymin - g && a.xmax <= b.xmax + g && a.ymax <= b.ymax + g &&
           box_area(a) < box_area(b);
}

// The point that decides whether a curve or point moves: centre or position.
inline Pt anchor(const Entity& e) {
    switch (e.kind()) {
        case Kind::Circle: return static_cast<const Circle&>(e).center;
        case Kind::Arc: return static_cast<const Arc&>(e).center;
        case Kind::Ellipse: return static_cast<const Ellipse&>(e).center;
        case Kind::PointEnt: return static_cast<const PointEnt&>(e).pos;
        case Kind::Entity:
        case Kind::Line:
        case Kind::Polyline:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension: return {};
    }
    return {};
}

template <class Side>
void stretch_entity(Entity& e, const Side& side, double dx, double dy) {
    const Pt d{dx, dy};
    switch (e.kind()) {
        case Kind::Line: {
            auto& l = static_cast<Line&>(e);
            if (side(l.p1)) l.p1 = l.p1 + d;
            if (side(l.p2)) l.p2 = l.p2 + d;
            break;
        }
        case Kind::Polyline:
            for (Vertex& v : static_cast<Polyline&>(e).vertices)
                if (side(Pt{v.x, v.y})) {
                    v.x += dx;
                    v.y += dy;
                }
            break;
        case Kind::Circle:
        case Kind::Arc:
        case Kind::Ellipse:
        case Kind::PointEnt:
            // Curves are never reshaped: they move whole or stay.
            if (side(anchor(e))) e.translate(dx, dy);
            break;
        case Kind::Entity:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension: break;
    }
    e.invalidate();
}

// Segment index of a polyline arc ref "a<i>".
inline std::optional<std::size_t> arc_index(std::string_view ref) {
    if (ref.size() < 2 || ref[0] != 'a') return std::nullopt;
    std::size_t i = 0;
    for (char ch : ref.substr(1)) {
        if (ch < '0' || ch > '9') return std::nullopt;
        if (i > 100000000) return std::nullopt;
        i = i * 10 + static_cast<std::size_t>(ch - '0');
    }
    return i;
}

inline bool set_arc_radius(Entity& e, std::string_view ref, double r) {
    if ((e.kind() == Kind::Circle || e.kind() == Kind::Arc) && ref == "circle") {
        if (e.kind() == Kind::Circle) static_cast<Circle&>(e).radius = r;
        else static_cast<Arc&>(e).radius = r;
        e.invalidate();
        return true;
    }
    if (e.kind() != Kind::Polyline) return false;
    auto& pl = static_cast<Polyline&>(e);
    const auto i = arc_index(ref);
    if (!i || *i >= pl.vertices.size() || *i >= pl.segment_count()) return false;
    const double bulge = pl.vertices[*i].bulge;
    if (std::fabs(bulge) <= geom::BULGE_STRAIGHT) return false;  // a straight segment has no radius
    const Segment g = pl.segment(*i);
    const double c = geom::dist(g.p1, g.p2);
    if (c < 1e-12 || r < c / 2.0 - 1e-12) return false;
    const double alpha = std::asin(std::min(1.0, c / (2.0 * r)));
    const double theta = std::fabs(bulge) <= 1.0 ? 2.0 * alpha : 2 * std::numbers::pi - 2.0 * alpha;
    pl.vertices[*i].bulge = std::copysign(std::tan(theta / 4.0), bulge);
    pl.invalidate();
    return true;
}

}  // namespace vm::drive::edits
