/*
 * Tests an entity's coordinates, sizes and angles for NaN and infinity, choosing by kind which
 * fields to read. finite_edit applies the same test to the entities an edit changes or adds, and
 * stops at the first that fails. Both only read their arguments.
 */
#include "core/finite_entity.h"

#include <cmath>

#include "core/dimension.h"
#include "core/geom.h"
#include "core/hatch.h"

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
    // One bad vertex rejects the whole polyline; a polyline without vertices passes. The bulge is
    // tested too, since the arc geometry is computed from it.
    case Kind::Polyline:
        for (const Vertex& v : static_cast<const Polyline&>(e).vertices)
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.bulge)) return false;
        return true;
    case Kind::Text:
    // Laser text is read through Text, so only its position, height and rotation are tested here.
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
    // A kind without a case of its own ends up here and is accepted, so a new kind with
    // coordinates needs a case above.
    return true;
}

bool finite_edit(const Edit& edit) {
    // A change with a null state holds no entity to test and is passed over.
    for (const auto& [id, st] : edit.changes)
        if (st && !finite_entity(*st)) return false;
    for (const EntityPtr& e : edit.adds)
        if (e && !finite_entity(*e)) return false;
    return true;
}

}  // namespace vm
