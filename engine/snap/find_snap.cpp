/*
 * Gathers the visible entities around the cursor and lets their snap points compete in one Best
 * object, whose hit is the answer. near_entities builds the list once, from the index or by
 * walking the document, and both the loop over entities and intersection_points work from it.
 * Perpendicular and tangent points join in only when the query has a base.
 */
#include "engine/snap/find_snap.h"

#include <cmath>
#include <limits>

#include "core/geom/geom.h"
#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/model/spatial_index.h"
#include "engine/snap/curves.h"
#include "engine/snap/intersections.h"
#include "engine/snap/score.h"

namespace vm::snap {

namespace {

constexpr double EPS = 1e-9;
constexpr double PER_TAN_REACH = 6.0;  // times tol: how far a foot or tangent point may lie

bool is_text_or_dim(const Entity& e) {
    return e.kind() == Kind::Text || e.kind() == Kind::LaserText || e.kind() == Kind::Dimension;
}

}  // namespace

std::vector<const Entity*> near_entities(const Document& doc, const SnapQuery& q, const SpatialIndex* index) {
    const Box sq{q.cursor.x - q.tol, q.cursor.y - q.tol, q.cursor.x + q.tol, q.cursor.y + q.tol};
    std::vector<const Entity*> out;
    auto keep = [&](const Entity& e) {
        return doc.is_visible(e) && !(q.exclude && q.exclude->count(e.id));
    };
    // Order matters on both routes, because intersection_points looks only at the first
    // MAX_INT_ENTITIES of the list.
    if (index) {
        index->query_ordered(sq, out);
        // The query receives the square alone, so hidden and excluded entities are removed
        // afterwards.
        std::erase_if(out, [&](const Entity* e) { return !keep(*e); });
        return out;
    }
    for (const auto& e : doc.entities)
        if (keep(*e) && geom::bbox_intersects(e->bbox(), sq)) out.push_back(e.get());
    return out;
}

std::optional<SnapHit> find_snap(const Document& doc, const SnapQuery& q, const SpatialIndex* index) {
    const std::vector<const Entity*> near = near_entities(doc, q, index);
    Best best(q.tol);
    const bool per_tan = q.base && (q.kinds.has("per") || q.kinds.has("tan"));
    for (const Entity* e : near) {
        for (const SnapRef& r : e->snap_refs()) {
            const std::string_view kind = snap_kind_name(r.kind);
            if (q.kinds.has(kind)) best.offer(kind, r.p, e->id, r.ref, geom::dist(q.cursor, r.p));
        }
        if (!per_tan || is_text_or_dim(*e)) continue;
        const double de = e->distance(q.cursor.x, q.cursor.y);
        // The negated test also rejects a NaN distance.
        if (!(de <= q.tol)) continue;
        const std::vector<PerTan> pts = per_tan_points(*e, *q.base);
        for (const std::string_view kind : {std::string_view("tan"), std::string_view("per")}) {
            if (!q.kinds.has(kind)) continue;
            std::optional<Pt> nearest;
            double nd = std::numeric_limits<double>::infinity();
            for (const PerTan& pt : pts) {
                // A base lying on the entity can be its own foot; a line drawn to it would have no
                // length.
                if (pt.kind != kind || geom::dist(pt.p, *q.base) <= EPS) continue;
                const double d = geom::dist(pt.p, q.cursor);
                if (d <= PER_TAN_REACH * q.tol && d < nd) {
                    nd = d;
                    nearest = pt.p;
                }
            }
            // Offered with the entity's distance de, not nd: with tol 1, a cursor 0.2 from a line
            // whose foot is 4 away offers 0.2.
            if (nearest) best.offer(kind, *nearest, e->id, std::nullopt, de, 1);
        }
    }
    if (q.kinds.has("int"))
        for (const Pt p : intersection_points(near, q.cursor, q.tol))
            best.offer("int", p, std::nullopt, std::nullopt, geom::dist(q.cursor, p));
    return best.hit();
}

}  // namespace vm::snap
