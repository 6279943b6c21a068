// What a drive reads from and does to one entity: whether it belongs to a
// contour and where it joins others, which point moves a curve, stretching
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

#include "core/geom/geom.h"
#include "core/model/dimension.h"
#include "core/model/dimstyle.h"
#include "core/model/entities.h"

namespace vm::drive::edits {

// The kinds a contour is made of.
inline bool is_contour_kind(Kind k) {
    switch (k) {
        case Kind::Line:
        case Kind::Arc:
        case Kind::Polyline:
        case Kind::Ellipse:
        case Kind::Circle:
        case Kind::PointEnt: return true;
        case Kind::Entity:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension: return false;
    }
    return false;
}

// The points at which an entity joins others: a line's ends, an arc's start
// and end, an open polyline's first and last vertex, a partial ellipse's
// ends. Circles, closed polylines, full ellipses and points have none.
struct Ends {
    Pt p[2];
    std::size_t n = 0;
};

inline Ends endpoints(const Entity& e) {
    switch (e.kind()) {
        case Kind::Line: {
            const auto& l = static_cast<const Line&>(e);
            return {{l.p1, l.p2}, 2};
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            return {{a.point_at_angle(a.start), a.point_at_angle(a.end)}, 2};
        }
        case Kind::Polyline: {
            const auto& pl = static_cast<const Polyline&>(e);
            if (pl.closed || pl.vertices.empty()) return {};
            const Vertex& f = pl.vertices.front();
            const Vertex& l = pl.vertices.back();
            return {{{f.x, f.y}, {l.x, l.y}}, 2};
        }
        case Kind::Ellipse: {
            const auto& el = static_cast<const Ellipse&>(e);
            if (el.is_full()) return {};
            return {{el.point_at(el.start), el.point_at(el.end)}, 2};
        }
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Circle:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension: return {};
    }
    return {};
}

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

// What a linear dimension measures: the unit direction and the signed
// extent of p1 → p2 along it (along the points for an aligned one, at the
// dimension's angle otherwise). Nothing when the extent vanishes.
struct Extent {
    Pt u;
    double ext = 0.0;
};

inline std::optional<Extent> linear_extent(const Dimension& dim) {
    if (dim.kind == DimKind::Aligned) {
        const double ext = geom::dist(dim.p1, dim.p2);
        if (ext < 1e-12) return std::nullopt;
        return Extent{(dim.p2 - dim.p1) * (1.0 / ext), ext};
    }
    const double a = dim.angle * std::numbers::pi / 180.0;
    const Pt u{std::cos(a), std::sin(a)};
    const double ext = dimstyle::dot(dim.p2 - dim.p1, u);
    if (!(std::fabs(ext) >= 1e-12)) return std::nullopt;
    return Extent{u, ext};
}

}  // namespace vm::drive::edits
