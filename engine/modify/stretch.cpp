/*
 * Pulls the points of chosen entities that lie in a window by one vector and packs the results
 * into an Edit. The work runs on clones: each entity is copied, changed in place by kind, and its
 * state recorded only when something moved. Kinds made of free points move point by point, while
 * round shapes and texts go whole or not at all. One window test serves both ways, so they agree
 * on what counts as inside.
 */
#include "engine/modify/stretch.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/modify/seg.h"

namespace vm::modify {
namespace {

// Moves p when it is inside; tells whether it did.
bool move_point(Pt& p, const Box& r, double dx, double dy) {
    if (!in_rect(p, r)) return false;
    p = {p.x + dx, p.y + dy};
    return true;
}

bool move_whole_if(Entity& e, bool inside, double dx, double dy) {
    if (inside) e.translate(dx, dy);
    return inside;
}

}  // namespace

bool in_rect(Pt p, const Box& r) {
    return p.x >= r.xmin - TOL && p.x <= r.xmax + TOL && p.y >= r.ymin - TOL && p.y <= r.ymax + TOL;
}

bool stretch_entity(Entity& e, const Box& r, double dx, double dy) {
    bool moved = false;
    switch (e.kind()) {
        case Kind::Line: {
            auto& l = static_cast<Line&>(e);
            moved = move_point(l.p1, r, dx, dy);
            // The call stands before `|| moved`; the other way round, a moved p1 would
            // short-circuit it and leave p2 behind.
            moved = move_point(l.p2, r, dx, dy) || moved;
            break;
        }
        case Kind::Polyline:
            // Only x and y are written back, so the vertex's other data stays as it was.
            for (Vertex& v : static_cast<Polyline&>(e).vertices) {
                Pt p{v.x, v.y};
                if (move_point(p, r, dx, dy)) {
                    v.x = p.x;
                    v.y = p.y;
                    moved = true;
                }
            }
            break;
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            // With the centre outside, one end inside is not enough: the arc stays put, even if a
            // line touching that end moves away.
            const bool inside =
                in_rect(a.center, r) || (in_rect(a.point_at_angle(a.start), r) && in_rect(a.point_at_angle(a.end), r));
            return move_whole_if(e, inside, dx, dy);
        }
        case Kind::Circle: return move_whole_if(e, in_rect(static_cast<const Circle&>(e).center, r), dx, dy);
        case Kind::Ellipse: return move_whole_if(e, in_rect(static_cast<const Ellipse&>(e).center, r), dx, dy);
        case Kind::Text:
        case Kind::LaserText: return move_whole_if(e, in_rect(static_cast<const Text&>(e).pos, r), dx, dy);
        case Kind::PointEnt: moved = move_point(static_cast<PointEnt&>(e).pos, r, dx, dy); break;
        case Kind::Dimension: {
            auto& d = static_cast<Dimension&>(e);
            for (Pt* p : {&d.p1, &d.p2, &d.p3, &d.loc}) moved = move_point(*p, r, dx, dy) || moved;
            break;
        }
        case Kind::Entity:
        case Kind::Hatch: break;
    }
    // Reached only by the kinds moved point by point; the whole moves have returned above.
    if (moved) e.invalidate();
    return moved;
}

Edit stretch(const Document& doc, const std::vector<int>& ids, Pt c1, Pt c2, double dx, double dy) {
    if (std::hypot(dx, dy) < EPS) throw EditError(std::string(STRETCH_ZERO_MSG));
    // Corners (110,60) and (90,-10) give x 90 to 110, y -10 to 60; in_rect would match almost
    // nothing with swapped bounds.
    const Box r{std::min(c1.x, c2.x), std::min(c1.y, c2.y), std::max(c1.x, c2.x), std::max(c1.y, c2.y)};
    Edit ed;
    for (int id : ids) {
        const Entity* e = doc.entities.get(id);
        if (!e) continue;
        // Each clone starts from the document's state, so an id listed twice is not shifted twice.
        EntityPtr c = e->clone();
        if (stretch_entity(*c, r, dx, dy)) ed.set_change(id, c->state());
    }
    if (ed.changes.empty()) throw EditError(std::string(STRETCH_EMPTY_MSG));
    ed.keep_refs = true;
    ed.msg = "Rozciągnięto " + num::int_text(static_cast<long long>(ed.changes.size())) + " obj. o (" +
             num::shown(dx, 2, false) + "; " + num::shown(dy, 2, false) + ")";
    return ed;
}

}  // namespace vm::modify
