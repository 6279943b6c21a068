/*
 * Finds the entity under the cursor. pick turns the pixel tolerance into millimetres for
 * pick_entity, which gathers candidates by bounding box, from the index if there is one and by a
 * full scan otherwise, then keeps the nearest that is visible and passes the filter. The filters
 * hold no state.
 */
#include "engine/tool.h"

#include <algorithm>

#include "core/model/document.h"
#include "core/model/spatial_index.h"
#include "core/services/app_config.h"

namespace vm::tool {

namespace {

constexpr double HATCH_PICK_SHARE = 0.6;  // a hatch competes at no less than this share of the tolerance

}  // namespace

EntityFilter any_entity() {
    return [](const Entity&) { return true; };
}

EntityFilter edges_only() {
    return [](const Entity& e) {
        switch (e.kind()) {
            case Kind::Dimension:
            case Kind::Text:
            case Kind::LaserText:
            case Kind::PointEnt:
            case Kind::Hatch: return false;
            case Kind::Entity:
            case Kind::Line:
            case Kind::Circle:
            case Kind::Arc:
            case Kind::Ellipse:
            case Kind::Polyline: return true;
        }
        return true;
    };
}

std::optional<int> pick_entity(const Document& doc, const SpatialIndex* index, Pt p, double tol,
                               const EntityFilter& filter) {
    const Box around = SpatialIndex::around(p, tol);
    std::vector<const Entity*> hits;
    if (index) {
        index->query_ordered(around, hits);
    } else {
        for (const auto& e : doc.entities) {
            const Box b = e->bbox();
            if (b.xmax >= around.xmin && b.xmin <= around.xmax && b.ymax >= around.ymin && b.ymin <= around.ymax)
                hits.push_back(e.get());
        }
    }
    std::optional<int> found;
    // Starting at tol makes the comparison below also the cut-off: an entity exactly tol away
    // still counts.
    double best = tol;
    for (const Entity* e : hits) {
        if (!doc.is_visible(*e)) continue;
        if (filter && !filter(*e)) continue;
        double d = e->distance(p.x, p.y);
        // Inside a hatch the distance could otherwise beat its own outline. With tol 10 a hatch
        // counts as at least 6 away, so a line at 5 wins over it and a line at 7 does not.
        if (e->kind() == Kind::Hatch) d = std::max(d, HATCH_PICK_SHARE * tol);
        // Ties go to the later entity: it is drawn on top.
        if (d <= best) {
            best = d;
            found = e->id;
        }
    }
    return found;
}

std::optional<int> pick(const Context& cx, Pt p, const EntityFilter& filter) {
    return pick_entity(cx.doc, cx.index, p, app_config::PICK_TOL_PX * cx.mm_per_px, filter);
}

}  // namespace vm::tool
