/*
 * Converts drawing entities into chains of line and arc pieces and builds entities back from such
 * chains, and selects the entities that can take part in an edit. Angles are degrees in the
 * entities and radians in the pieces, so both directions convert at this border. Both selection
 * functions share one test by kind and add visibility and exclusion by id. Attributes travel
 * separately from the shape and are put on the new entity last.
 */
#include "core/modify/entity_segs.h"

#include <algorithm>
#include <cmath>

#include "core/geom/num.h"
#include "core/model/spatial_index.h"

namespace vm::modify {
namespace {

double radians(double deg) { return deg * (std::numbers::pi / 180.0); }
double degrees(double rad) { return rad * (180.0 / std::numbers::pi); }

}  // namespace

Seg seg_from_bulge(Pt p1, Pt p2, double b) {
    if (std::fabs(b) < 1e-12 || geom::dist(p1, p2) < EPS) return Seg::line(p1, p2);
    const geom::BulgeArc ba = geom::bulge_arc(p1, p2, b);
    return Seg::arc({ba.cx, ba.cy}, ba.r, ba.start, ba.sweep);
}

std::vector<Seg> segs_of(const Entity& e) {
    switch (e.kind()) {
    case Kind::Line: {
        const auto& l = static_cast<const Line&>(e);
        return {Seg::line(l.p1, l.p2)};
    }
    case Kind::Circle: {
        const auto& c = static_cast<const Circle&>(e);
        return {Seg::arc(c.center, c.radius, 0.0, TWO_PI)};
    }
    case Kind::Arc: {
        const auto& a = static_cast<const Arc&>(e);
        double sweep = num::fmod_floor(a.end - a.start, 360.0);
        // Equal start and end angles mean a full turn, not an empty arc. Otherwise the modulo
        // carries the sweep over zero: 350 to 10 gives 20.
        if (sweep <= 1e-9) sweep = 360.0;
        return {Seg::arc(a.center, a.radius, radians(a.start), radians(sweep))};
    }
    case Kind::Polyline: {
        const auto& pl = static_cast<const Polyline&>(e);
        std::vector<Seg> out;
        const std::size_t n = pl.segment_count();
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Segment g = pl.segment(i);
            // A piece without length has no direction, and offsetting it or taking its tangent
            // would throw.
            if (geom::dist(g.p1, g.p2) <= EPS) continue;
            out.push_back(seg_from_bulge(g.p1, g.p2, g.bulge));
        }
        return out;
    }
    case Kind::Ellipse: {
        const PathsPtr& paths = e.paths();
        std::vector<Seg> out;
        if (!paths || paths->empty()) return out;
        const Path& p = paths->front();
        // A path of n points gives n - 1 chords; the bound is written as i + 1 so that an empty
        // path cannot underflow.
        for (std::size_t i = 0; i + 1 < p.size(); ++i) out.push_back(Seg::line(p[i], p[i + 1]));
        return out;
    }
    case Kind::Entity:
    case Kind::PointEnt:
    case Kind::Text:
    case Kind::LaserText:
    case Kind::Hatch:
    case Kind::Dimension:
        return {};
    }
    return {};
}

bool is_cut_kind(const Entity& e) {
    switch (e.kind()) {
    case Kind::Dimension:
    case Kind::Text:
    case Kind::LaserText:
    case Kind::Hatch:
        return false;
    case Kind::Entity:
    case Kind::Line:
    case Kind::PointEnt:
    case Kind::Circle:
    case Kind::Arc:
    case Kind::Ellipse:
    case Kind::Polyline:
        return true;
    }
    return false;
}

std::vector<const Entity*> geometry(const Document& doc, const std::vector<int>& exclude) {
    std::vector<const Entity*> out;
    for (const EntityMap::ConstRef e : doc.entities) {
        if (!is_cut_kind(*e) || !doc.is_visible(*e)) continue;
        if (std::find(exclude.begin(), exclude.end(), e->id) != exclude.end()) continue;
        out.push_back(e.get());
    }
    return out;
}

std::vector<const Entity*> geometry_in(const Document& doc, const Box& q, int except, const SpatialIndex* index) {
    std::vector<const Entity*> out;
    const auto keep = [&](const Entity& e) {
        return e.id != except && is_cut_kind(e) && doc.is_visible(e) && geom::bbox_intersects(e.bbox(), q);
    };
    // The index is used only if it belongs to this very document and is up to date; otherwise its
    // answer could differ from the drawing.
    if (index && &index->document() == &doc && index->current()) {
        index->query(q, out);
        // What the index returns goes through the same test as the walk below, so kind,
        // visibility, the excluded id and the box are checked on either route.
        std::erase_if(out, [&](const Entity* e) { return !keep(*e); });
        return out;
    }
    for (const EntityMap::ConstRef e : doc.entities)
        if (keep(*e)) out.push_back(e.get());
    return out;
}

Attrs attrs(const Entity& e) { return Attrs{e.layer, e.color, e.linetype}; }

void apply_attrs(Entity& e, const Attrs& a) {
    e.layer = a.layer;
    e.color = a.color;
    e.linetype = a.linetype;
    e.invalidate();
}

EntityPtr poly_from(const std::vector<Seg>& segs, bool closed, const Attrs& a) {
    EntityPtr out;
    if (segs.size() == 1 && !closed) {
        const Seg& s0 = segs.front();
        if (!s0.is_arc()) {
            out = make<Line>(s0.a, s0.b);
        } else {
            // An arc entity runs counter-clockwise from start to end, so a clockwise piece is
            // reversed first. Start 0 with sweep -π/2 becomes start -π/2 with sweep π/2, stored as
            // 270 to 0.
            const Seg s = s0.sw < 0.0 ? s0.reversed() : s0;
            out = make<Arc>(s.c, s.r, num::fmod_floor(degrees(s.a0), 360.0),
                            num::fmod_floor(degrees(s.a0 + s.sw), 360.0));
        }
    } else {
        std::vector<Vertex> v;
        v.reserve(segs.size() + 1);
        // Each vertex holds the start of a piece and the bulge of the piece leaving it. Ends of
        // inner pieces are not stored, so the pieces must already join up.
        for (const Seg& s : segs) {
            const Pt p = s.start();
            v.push_back({p.x, p.y, s.bulge()});
        }
        // An open chain needs its final end as an extra vertex; in a closed one the last piece
        // runs back to the first vertex.
        if (!closed) {
            const Pt p = segs.back().end();
            v.push_back({p.x, p.y, 0.0});
        }
        out = make<Polyline>(std::move(v), closed);
    }
    apply_attrs(*out, a);
    return out;
}

}  // namespace vm::modify
