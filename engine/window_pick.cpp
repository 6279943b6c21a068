#include "engine/window_pick.h"

#include <vector>

#include <geos_c.h>

#include "core/geom/geom.h"
#include "core/geom/geosx.h"
#include "core/model/dimension.h"
#include "core/model/hatch.h"

namespace vm::window_pick {

namespace {

bool in_box(Pt p, const Box& b) { return p.x >= b.xmin && p.x <= b.xmax && p.y >= b.ymin && p.y <= b.ymax; }

}  // namespace

std::set<int> crossing(const Document& doc, const SpatialIndex* index, const Box& r, bool dims_by_points) {
    std::set<int> out;
    std::vector<const Entity*> hits;
    if (index) {
        index->query_ordered(r, hits);
    } else {
        for (const auto& e : doc.entities) hits.push_back(e.get());
    }
    geosx::Geom rect;
    geosx::Prepared prep;
    // The filled rectangle, prepared once: most candidates meet it.
    auto prepared = [&]() -> const GEOSPreparedGeometry* {
        if (!prep) {
            rect = geosx::polygon({{r.xmin, r.ymin}, {r.xmax, r.ymin}, {r.xmax, r.ymax}, {r.xmin, r.ymax}});
            prep = geosx::prepare(rect.get());
        }
        return prep.get();
    };
    auto touches = [&](const Path& path) {
        if (path.size() < 2) return false;
        const geosx::Geom ls = geosx::linestring(path);
        return GEOSPreparedIntersects_r(geosx::ctx(), prepared(), ls.get()) == 1;
    };
    for (const Entity* e : hits) {
        if (!doc.is_visible(*e)) continue;
        const Box b = e->bbox();
        if (!geom::bbox_intersects(b, r)) continue;
        if (geom::bbox_inside(b, r)) {
            out.insert(e->id);
            continue;
        }
        if (dims_by_points && e->kind() == Kind::Dimension) {
            const auto& d = static_cast<const Dimension&>(*e);
            if (in_box(d.p1, r) || in_box(d.p2, r) || in_box(d.loc, r)) out.insert(e->id);
            continue;
        }
        if (e->kind() == Kind::Hatch) {
            if (dims_by_points) continue;
            const auto& h = static_cast<const Hatch&>(*e);
            bool hit = false;
            for (const Path& loop : h.loops) {
                if (loop.empty()) continue;
                Path ring = loop;
                ring.push_back(loop.front());
                if (touches(ring)) {
                    hit = true;
                    break;
                }
            }
            // A window wholly inside the hatched area touches no ring.
            if (!hit) hit = e->distance((r.xmin + r.xmax) / 2, (r.ymin + r.ymax) / 2) == 0.0;
            if (hit) out.insert(e->id);
            continue;
        }
        for (const Path& path : *e->paths())
            if (touches(path)) {
                out.insert(e->id);
                break;
            }
    }
    return out;
}

}  // namespace vm::window_pick
