/*
 * Finds what lies under a click by narrowing a best distance over candidate entities. `near_edges`
 * gathers the candidates by bounding box and filters them; `segment` and `circle` then measure
 * each one and return the winner with references a dimension can bind to. Both split polylines
 * through `each_segment` and divide the work by bulge: below 1e-9 a segment counts as straight,
 * from there on as an arc. Nothing is cached, and the candidate pointers are borrowed from the
 * document.
 */
#include "engine/pick.h"

#include <cmath>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/model/spatial_index.h"
#include "engine/tool.h"

namespace vm::pick {

namespace {

// Builds a name such as "v3" from the letter and the index.
std::string vref(char c, std::size_t i) { return std::string(1, c) + num::int_text(i); }

// Each segment of a polyline, the closing one of a closed polyline last:
// f(index, start, end, bulge).
template <class F>
void each_segment(const Polyline& pl, F&& f) {
    const std::size_t n = pl.vertices.size();
    // A closed polyline of n vertices has n segments, an open one n - 1. The test for zero keeps
    // the unsigned subtraction from wrapping round to a huge count.
    const std::size_t segs = pl.closed ? n : (n ? n - 1 : 0);
    for (std::size_t i = 0; i < segs; ++i) {
        const Vertex& v0 = pl.vertices[i];
        // The modulo brings the closing segment back to vertex 0. A closed polyline of one vertex
        // yields a segment from that vertex to itself, which the callers drop for its length.
        const Vertex& v1 = pl.vertices[(i + 1) % n];
        f(i, Pt{v0.x, v0.y}, Pt{v1.x, v1.y}, v0.bulge);
    }
}

}  // namespace

std::optional<SegmentPick> segment(const std::vector<const Entity*>& near, Pt p, double tol) {
    std::optional<SegmentPick> found;
    // Starting at the tolerance makes one comparison do both jobs: it rejects what is too far and,
    // being `<=`, lets a later equal candidate win.
    double best = tol;
    auto consider = [&](Pt a, Pt b, Ref ra, Ref rb) {
        const double d = geom::point_seg_dist(p, a, b);
        if (d <= best) {
            best = d;
            found = SegmentPick{a, b, std::move(ra), std::move(rb)};
        }
    };
    for (const Entity* e : near) {
        if (e->kind() == Kind::Line) {
            const auto& l = static_cast<const Line&>(*e);
            // A line of no length has no direction: it is no edge (a
            // dimension along it would measure 0 with no direction).
            if (geom::dist(l.p1, l.p2) > 1e-9) consider(l.p1, l.p2, {e->id, "p1"}, {e->id, "p2"});
        } else if (e->kind() == Kind::Polyline) {
            const auto& pl = static_cast<const Polyline&>(*e);
            const std::size_t n = pl.vertices.size();
            each_segment(pl, [&](std::size_t i, Pt a, Pt b, double bulge) {
                if (std::abs(bulge) >= 1e-9 || geom::dist(a, b) <= 1e-9) return;
                // With four vertices and i = 3 the names are "v3" and "v0", matching the wrapped
                // end point.
                consider(a, b, {e->id, vref('v', i)}, {e->id, vref('v', (i + 1) % n)});
            });
        }
    }
    return found;
}

std::optional<CirclePick> circle(const std::vector<const Entity*>& near, Pt p, double tol) {
    std::optional<CirclePick> found;
    // Same scheme as in `segment`: the tolerance is the first best distance.
    double best = tol;
    for (const Entity* e : near) {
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
            each_segment(static_cast<const Polyline&>(*e), [&](std::size_t i, Pt a, Pt b, double bulge) {
                // The complement of the test in `segment`, so a polyline segment is never offered
                // as both an edge and an arc.
                if (std::abs(bulge) < 1e-9 || geom::dist(a, b) < 1e-9) return;
                // The distance is taken to the path through the arc's points; the exact centre and
                // radius are computed just for a segment that becomes the best so far.
                const double d = geom::path_dist(geom::bulge_points(a, b, bulge), p);
                if (d <= best) {
                    best = d;
                    const geom::BulgeArc arc = geom::bulge_arc(a, b, bulge);
                    found = CirclePick{{arc.cx, arc.cy}, arc.r, {e->id, vref('a', i)}};
                }
            });
        }
    }
    return found;
}

// The box test is coarse: an entity whose box meets the square may still be farther than `reach`,
// so the exact distance is left to `segment` and `circle`.
std::vector<const Entity*> near_edges(const Document& doc, const SpatialIndex* index, Pt p, double reach) {
    const Box around = SpatialIndex::around(p, reach);
    std::vector<const Entity*> out;
    if (index) {
        index->query_ordered(around, out);
    } else {
        for (const auto& e : doc.entities)
            if (geom::bbox_intersects(e->bbox(), around)) out.push_back(e.get());
    }
    const tool::EntityFilter edge = tool::edges_only();
    // Applied after both branches, so visibility and kind are judged alike with and without an
    // index.
    std::erase_if(out, [&](const Entity* e) { return !doc.is_visible(*e) || !edge(*e); });
    return out;
}

}  // namespace vm::pick
