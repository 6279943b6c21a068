// The fence trim's helpers of engine/modify/trim.h: where a dragged line
// crosses the drawing, and which single object passes through a point.
#include <algorithm>

#include "core/model/spatial_index.h"
#include "core/modify/entity_segs.h"
#include "engine/modify/trim.h"

namespace vm::modify {

std::vector<Pt> fence_points(const Document& doc, Pt a, Pt b, const SpatialIndex* index) {
    const Seg fence = Seg::line(a, b);
    if (fence.length() < EPS) return {};
    const Box box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    // Without the index: the walk gives the drawing's order, which equal
    // fence parameters keep (the stable sort below).
    const std::vector<const Entity*> ents = geometry_in(doc, box, -1, index);
    std::vector<std::pair<double, Pt>> hits;
    for (const Entity* e : ents) {
        if (e->kind() == Kind::PointEnt) continue;
        for (const Seg& s : segs_of(*e))
            for (const Pt& p : intersect(fence, s)) hits.emplace_back(fence.param(p), p);
    }
    std::stable_sort(hits.begin(), hits.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<Pt> out;
    for (const auto& [t, p] : hits)
        if (out.empty() || geom::dist(out.back(), p) > 1e-6) out.push_back(p);
    return out;
}

std::optional<int> entity_at(const Document& doc, Pt p, double tol, const SpatialIndex* index) {
    std::optional<int> found;
    for (const Entity* e : geometry_in(doc, SpatialIndex::around(p, tol), -1, index)) {
        if (e->kind() == Kind::PointEnt) continue;
        const std::vector<Seg> segs = segs_of(*e);
        if (!std::any_of(segs.begin(), segs.end(), [&](const Seg& s) { return s.dist(p) <= tol; })) continue;
        if (found) return std::nullopt;
        found = e->id;
    }
    return found;
}

}  // namespace vm::modify
