#include "core/model/entity_boxes.h"

#include "core/geom/path_boxes.h"
#include "core/model/entities.h"

namespace vm::path_boxes {

std::optional<Box> of(const Entity& e) {
    switch (e.kind()) {
        case Kind::Line: {
            const auto& l = static_cast<const Line&>(e);
            PointsBox box;
            box(l.p1);
            box(l.p2);
            return box.b;
        }
        case Kind::Circle: {
            const auto& c = static_cast<const Circle&>(e);
            return arc(c.center.x, c.center.y, c.radius, 0.0, 360.0);
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            return arc(a.center.x, a.center.y, a.radius, a.start, a.end);
        }
        case Kind::Ellipse: return ellipse(static_cast<const Ellipse&>(e));
        case Kind::Polyline: {
            // The path: the first vertex, then each segment's points after
            // its first (the end of the segment before, to the bit).
            const auto& pl = static_cast<const Polyline&>(e);
            if (pl.vertices.empty()) return Box{};
            PointsBox box;
            box({pl.vertices[0].x, pl.vertices[0].y});
            for (std::size_t i = 0, n = pl.segment_count(); i < n; ++i) {
                const Segment g = pl.segment(i);
                const std::optional<Box> s = bulge(g.p1, g.p2, g.bulge);
                if (!s) return std::nullopt;
                box({s->xmin, s->ymin});
                box({s->xmax, s->ymax});
            }
            return box.b;
        }
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension: break;
    }
    return std::nullopt;
}

bool covers(Kind kind) {
    switch (kind) {
        case Kind::Line:
        case Kind::Circle:
        case Kind::Arc:
        case Kind::Ellipse:
        case Kind::Polyline: return true;
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension: break;
    }
    return false;
}

}  // namespace vm::path_boxes
