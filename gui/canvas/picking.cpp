// Picking under the cursor and window / crossing selection. Every question
// goes to the spatial index first (the entities whose box meets the query,
// in drawing order), so a pick on a drawing of any size visits only the
// entities near the cursor; the answers are those of a walk over every
// visible entity with a box test first.
#include <cmath>

#include <geos_c.h>

#include "core/app_config.h"
#include "core/dimension.h"
#include "core/geom.h"
#include "core/num.h"
#include "core/geosx.h"
#include "core/hatch.h"
#include "gui/canvas/canvas.h"

namespace vm::canvas {

namespace {

bool edge_candidate(const Entity& e) {
    switch (e.kind()) {
    case Kind::Text:
    case Kind::LaserText:
    case Kind::Dimension:
    case Kind::PointEnt:
    case Kind::Hatch:
        return false;
    case Kind::Entity:
    case Kind::Line:
    case Kind::Circle:
    case Kind::Arc:
    case Kind::Ellipse:
    case Kind::Polyline:
        return true;
    }
    return true;
}

std::string vref(char c, std::size_t i) { return std::string(1, c) + num::int_text(i); }

bool in_box(Pt p, const Box& b) { return p.x >= b.xmin && p.x <= b.xmax && p.y >= b.ymin && p.y <= b.ymax; }

}  // namespace

double Canvas::pick_tol() const { return app_config::PICK_TOL_PX / scale; }

std::optional<int> Canvas::pick(QPointF s, const std::function<bool(const Entity&)>& filt) const {
    return tool::pick_entity(doc, &index, to_world(s), pick_tol(), filt);
}

std::vector<const Entity*> Canvas::near(Pt p, double tol) const {
    std::vector<const Entity*> hits;
    index.query_ordered(SpatialIndex::around(p, tol), hits);
    std::erase_if(hits, [this](const Entity* e) { return !doc.is_visible(*e) || !edge_candidate(*e); });
    return hits;
}

std::optional<Canvas::SegmentPick> Canvas::pick_segment(Pt p) const {
    const double tol = pick_tol();
    std::optional<SegmentPick> found;
    double best = tol;
    auto consider = [&](Pt a, Pt b, Ref ra, Ref rb) {
        const double d = geom::point_seg_dist(p, a, b);
        if (d <= best) {
            best = d;
            found = SegmentPick{a, b, std::move(ra), std::move(rb)};
        }
    };
    for (const Entity* e : near(p, tol)) {
        if (e->kind() == Kind::Line) {
            const auto& l = static_cast<const Line&>(*e);
            consider(l.p1, l.p2, {e->id, "p1"}, {e->id, "p2"});
        } else if (e->kind() == Kind::Polyline) {
            const auto& pl = static_cast<const Polyline&>(*e);
            const std::size_t n = pl.vertices.size();
            const std::size_t segs = pl.closed ? n : (n ? n - 1 : 0);
            for (std::size_t i = 0; i < segs; ++i) {
                const Vertex& v0 = pl.vertices[i];
                const Vertex& v1 = pl.vertices[(i + 1) % n];
                const Pt a{v0.x, v0.y}, b{v1.x, v1.y};
                if (std::abs(v0.bulge) >= 1e-9 || geom::dist(a, b) <= 1e-9) continue;
                consider(a, b, {e->id, vref('v', i)}, {e->id, vref('v', (i + 1) % n)});
            }
        }
    }
    return found;
}

std::optional<Canvas::CirclePick> Canvas::pick_circle(Pt p) const {
    const double tol = pick_tol();
    std::optional<CirclePick> found;
    double best = tol;
    for (const Entity* e : near(p, tol)) {
        if (e->kind() == Kind::Circle || e->kind() == Kind::Arc) {
            const double d = e->distance(p.x, p.y);
            if (d <= best) {
                best = d;
                if (e->kind() == Kind::Circle) {
                    const auto& c = static_cast<const Circle&>(*e);
                    found = CirclePick{c.center, c.radius, {e->id, "circle"}};
                } else {
                    const auto& a = static_cast<const Arc&>(*e);
                    found = CirclePick{a.center, a.radius, {e->id, "circle"}};
                }
            }
        } else if (e->kind() == Kind::Polyline) {
            const auto& pl = static_cast<const Polyline&>(*e);
            const std::size_t n = pl.vertices.size();
            const std::size_t segs = pl.closed ? n : (n ? n - 1 : 0);
            for (std::size_t i = 0; i < segs; ++i) {
                const Vertex& v0 = pl.vertices[i];
                const Vertex& v1 = pl.vertices[(i + 1) % n];
                const Pt a{v0.x, v0.y}, b{v1.x, v1.y};
                if (std::abs(v0.bulge) < 1e-9 || geom::dist(a, b) < 1e-9) continue;
                const double d = geom::path_dist(geom::bulge_points(a, b, v0.bulge), p);
                if (d <= best) {
                    best = d;
                    const geom::BulgeArc arc = geom::bulge_arc(a, b, v0.bulge);
                    found = CirclePick{{arc.cx, arc.cy}, arc.r, {e->id, vref('a', i)}};
                }
            }
        }
    }
    return found;
}

std::set<int> Canvas::crossing_ids(const Box& r, bool dims_by_points) const {
    std::set<int> out;
    std::vector<const Entity*> hits;
    index.query_ordered(r, hits);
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

void Canvas::select_rect(QPointF p0, QPointF p1, bool add, std::optional<std::string_view> mode) {
    const Pt a = to_world(QPointF(std::min(p0.x(), p1.x()), std::max(p0.y(), p1.y())));
    const Pt b = to_world(QPointF(std::max(p0.x(), p1.x()), std::min(p0.y(), p1.y())));
    const Box r{a.x, a.y, b.x, b.y};
    const bool crossing = p1.x() < p0.x();
    std::set<int> found;
    if (crossing) {
        found = crossing_ids(r);
    } else {
        std::vector<const Entity*> hits;
        index.query_ordered(r, hits);
        for (const Entity* e : hits)
            if (doc.is_visible(*e) && geom::bbox_inside(e->bbox(), r)) found.insert(e->id);
    }
    const std::string m = mode ? std::string(*mode) : (add ? "add" : "sub");
    if (m == "new") {
        selected = found;
    } else if (m == "add") {
        selected.insert(found.begin(), found.end());
    } else {
        for (int id : found) selected.erase(id);
    }
    if (crossing && m != "new" && m != "add") ptr.last_cross.reset();
    else if (crossing) ptr.last_cross = LastCross{r, selected};
    else ptr.last_cross.reset();
    emit selection_changed();
    update();
}

}  // namespace vm::canvas
