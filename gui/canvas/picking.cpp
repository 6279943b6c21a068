// Picking under the cursor and window / crossing selection. Every question
// goes to the spatial index first (the entities whose box meets the query,
// in drawing order), so a pick on a drawing of any size visits only the
// entities near the cursor; the answers are those of a walk over every
// visible entity with a box test first.
#include "core/geom/geom.h"
#include "core/services/app_config.h"
#include "engine/pick.h"
#include "engine/window_pick.h"
#include "gui/canvas/canvas.h"

namespace vm::canvas {

double Canvas::pick_tol() const { return app_config::PICK_TOL_PX / scale; }

std::optional<int> Canvas::pick(QPointF s, const std::function<bool(const Entity&)>& filt) const {
    return tool::pick_entity(doc, &index, to_world(s), pick_tol(), filt);
}

std::vector<const Entity*> Canvas::near(Pt p, double tol) const { return pick::near_edges(doc, &index, p, tol); }

std::optional<Canvas::SegmentPick> Canvas::pick_segment(Pt p) const {
    return pick::segment(near(p, pick_tol()), p, pick_tol());
}

std::optional<Canvas::CirclePick> Canvas::pick_circle(Pt p) const {
    return pick::circle(near(p, pick_tol()), p, pick_tol());
}

std::set<int> Canvas::crossing_ids(const Box& r, bool dims_by_points) const {
    return window_pick::crossing(doc, &index, r, dims_by_points);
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
