/*
 * Sorts closed contours into parts, holes and sub-contours by how their polygons nest, and writes
 * parent, role, hole kind and owner into each contour in place. Contours are ranked by falling
 * area; the smallest larger contour that holds one within TOUCH_TOL becomes its parent. Roles are
 * then decided in the same order, so a parent's role and owner are settled before its children
 * read them. An STR-tree of the polygons narrows the candidates, and costly GEOS geometry is made
 * on first need and kept for the call.
 */
#include "core/analysis/classify.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

#include "core/geom/geom.h"
#include "core/geom/geosx_tree.h"

namespace vm::analysis {

namespace {

GEOSContextHandle_t h() { return geosx::ctx(); }

// The classification of one call: contours by descending area with their
// caches (each computed at most once).
class Classifier {
public:
    explicit Classifier(ContourList& list) {
        order_.reserve(list.size());
        for (auto& c : list) order_.push_back(c.get());
        std::vector<double> area(order_.size());
        for (std::size_t i = 0; i < order_.size(); ++i) area[i] = order_[i]->area();
        std::vector<std::size_t> idx(order_.size());
        // Stable, so contours of equal area keep their order in the list and the result is
        // repeatable.
        std::iota(idx.begin(), idx.end(), 0);
        std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return area[a] > area[b]; });
        std::vector<Contour*> sorted;
        for (std::size_t i : idx) {
            sorted.push_back(order_[i]);
            area_.push_back(area[i]);
        }
        order_ = std::move(sorted);
        const std::size_t n = order_.size();
        box_.resize(n);
        buffer_.resize(n);
        prepared_buffer_.resize(n);
        prepared_.resize(n);
        rings_.resize(n);
        boundary_.resize(n);
        parent_.assign(n, NONE);
        tree_.reset(GEOSSTRtree_create_r(h(), 10));
        if (!tree_) throw geosx::GeosError("GEOS: " + geosx::last_error());
        // The tree stores positions in the sorted order, so it is filled after the sort. All
        // inserts come before the first query, because a GEOS STR-tree takes no more items once it
        // has been queried.
        for (std::size_t i = 0; i < n; ++i) {
            box_[i] = geosx::bounds(order_[i]->poly.get());
            GEOSSTRtree_insert_r(h(), tree_.get(), order_[i]->poly.get(), reinterpret_cast<void*>(i));
        }
    }

    void run() {
        const std::size_t n = order_.size();
        // All parents must be known before the first decide(): crossed() reads parent_ of contours
        // after i too, and a contour's children always stand after it.
        for (std::size_t i = 0; i < n; ++i) parent_[i] = find_parent(i);
        has_children_.assign(n, false);
        for (std::size_t i = 0; i < n; ++i)
            if (parent_[i] != NONE) has_children_[parent_[i]] = true;
        for (std::size_t i = 0; i < n; ++i) decide(i);
    }

private:
    static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

    // Positions of the polygons whose boxes meet the given geometry's, ascending.
    std::vector<std::size_t> query(const GEOSGeometry* g) const {
        std::vector<std::size_t> out;
        geosx::query(tree_, g, out);
        return out;
    }

    static geosx::Geom box_polygon(const Box& b) {
        return geosx::polygon({{b.xmin, b.ymin}, {b.xmax, b.ymin}, {b.xmax, b.ymax}, {b.xmin, b.ymax}});
    }

    const GEOSPreparedGeometry* buffer(std::size_t i) {
        if (!prepared_buffer_[i]) {
            // The prepared geometry refers to buffer_[i] without owning it, so the buffer has to
            // be kept as long as the prepared one.
            buffer_[i] = geosx::checked(GEOSBuffer_r(h(), order_[i]->poly.get(), TOUCH_TOL, 8));
            prepared_buffer_[i] = geosx::prepare(buffer_[i].get());
        }
        return prepared_buffer_[i].get();
    }

    const GEOSGeometry* boundary(std::size_t i) {
        if (!boundary_[i]) boundary_[i] = geosx::checked(GEOSBoundary_r(h(), order_[i]->poly.get()));
        return boundary_[i].get();
    }

    const GEOSPreparedGeometry* prepared(std::size_t i) {
        if (!prepared_[i]) prepared_[i] = geosx::prepare(order_[i]->poly.get());
        return prepared_[i].get();
    }

    // Whether i's grown polygon contains j's polygon. The grown box decides
    // most pairs, and what i itself contains its grown polygon contains too,
    // so the buffer is made only for what lies at i's edge.
    bool holds(std::size_t i, std::size_t j) {
        const Box& a = box_[i];
        const Box& b = box_[j];
        // A polygon reaching past the grown box cannot lie in the grown polygon, so this rejection
        // loses nothing.
        if (b.xmin < a.xmin - TOUCH_TOL || b.ymin < a.ymin - TOUCH_TOL || b.xmax > a.xmax + TOUCH_TOL ||
            b.ymax > a.ymax + TOUCH_TOL)
            return false;
        // GEOS answers 2 when the predicate fails; comparing with 1 makes a failure count as not
        // contained.
        if (GEOSPreparedContains_r(h(), prepared(i), order_[j]->poly.get()) == 1) return true;
        return GEOSPreparedContains_r(h(), buffer(i), order_[j]->poly.get()) == 1;
    }

    std::size_t find_parent(std::size_t i) {
        Box b = box_[i];
        b.xmin -= TOUCH_TOL;
        b.ymin -= TOUCH_TOL;
        b.xmax += TOUCH_TOL;
        b.ymax += TOUCH_TOL;
        const geosx::Geom q = box_polygon(b);
        std::size_t best = NONE;
        for (std::size_t j : query(q.get())) {
            // Relies on ascending positions from query(): areas fall with position, so nothing
            // from i onwards can be larger than i.
            if (j >= i) break;
            // The margin keeps contours drawn twice from nesting in each other: with both areas
            // 100, 100 > 100.0000001 is false, so the copies become siblings under the same
            // parent.
            if (!(area_[j] > area_[i] * 1.000000001)) continue;
            // Keeps the tightest holder: for a contour of area 100 held by ones of 900 and 400,
            // the 400 replaces the 900. Among holders of equal area the first stays.
            if (best != NONE && !(area_[j] < area_[best])) continue;
            if (holds(j, i)) best = j;
        }
        return best;
    }

    // Every ring of a contour's polygons (outlines, then openings).
    const Paths& rings(std::size_t i) {
        if (!rings_[i]) {
            rings_[i].emplace();
            for (auto& p : geosx::polygons(order_[i]->poly.get())) {
                rings_[i]->push_back(std::move(p.shell));
                for (Path& hole : p.holes) rings_[i]->push_back(std::move(hole));
            }
        }
        return *rings_[i];
    }

    // Whether the child's outline (the exterior ring of each of its
    // polygons) comes within TOUCH_TOL of any ring of the parent. Only the
    // verdict counts: segment pairs whose boxes lie further apart than the
    // tolerance are never measured.
    bool touches(std::size_t child, std::size_t parent) {
        Paths outline;
        for (const auto& p : geosx::polygons(order_[child]->poly.get())) outline.push_back(p.shell);
        const Box cb = grown(geom::bbox_of_paths(outline));
        for (const Path& ring : rings(parent))
            for (std::size_t a = 0; a + 1 < ring.size(); ++a) {
                const Box sb = grown(segment_box(ring[a], ring[a + 1]));
                // Skips a parent segment far from the whole child before its segments are walked
                // one by one.
                if (!geom::bbox_intersects(sb, cb)) continue;
                for (const Path& own : outline)
                    for (std::size_t b = 0; b + 1 < own.size(); ++b)
                        if (geom::bbox_intersects(sb, segment_box(own[b], own[b + 1])) &&
                            segment_distance(ring[a], ring[a + 1], own[b], own[b + 1]) <= TOUCH_TOL)
                            return true;
            }
        return false;
    }

    static Box segment_box(Pt a, Pt b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    static Box grown(Box b) { return {b.xmin - TOUCH_TOL, b.ymin - TOUCH_TOL, b.xmax + TOUCH_TOL, b.ymax + TOUCH_TOL}; }
    static double segment_distance(Pt a, Pt b, Pt c, Pt d) {
        auto side = [](Pt o, Pt p, Pt q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
        const double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
        // Strict signs on both sides mean a proper crossing, which end point distances alone would
        // miss: (0,0)-(2,2) and (0,2)-(2,0) cross, yet each end lies about 1.41 from the other
        // segment. Without a proper crossing the shortest distance always involves an end point,
        // so the four distances below suffice, also for parallel or touching segments.
        if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0.0;
        return std::min({geom::point_seg_dist(a, c, d), geom::point_seg_dist(b, c, d), geom::point_seg_dist(c, a, b),
                         geom::point_seg_dist(d, a, b)});
    }

    // Whether the child's box sits in the parent's with nearly equal margins on all four sides, as
    // an outline and its inner wall do. In a 100 × 100 square, a square inset by 10 passes
    // (margins equal, 10 ≤ 25, area ratio 0.64); one inset by 20 fails, its ratio being 0.36.
    bool uniformly_inset(std::size_t child, std::size_t parent) const {
        const Box& c = box_[child];
        const Box& p = box_[parent];
        const double insets[] = {c.xmin - p.xmin, c.ymin - p.ymin, p.xmax - c.xmax, p.ymax - c.ymax};
        const double lo = *std::min_element(std::begin(insets), std::end(insets));
        const double hi = *std::max_element(std::begin(insets), std::end(insets));
        const double side = std::min(p.xmax - p.xmin, p.ymax - p.ymin);
        return lo > 0 && hi - lo <= 0.1 * hi + 1e-6 && hi <= 0.25 * side && area_[child] / area_[parent] > 0.4;
    }

    // Another outline, not nested inside this contour, runs through it.
    bool crossed(std::size_t i) {
        // Shrinking first keeps a neighbour that merely shares or grazes the edge from counting as
        // a crossing. A contour too thin to survive the shrinking is never crossed.
        const geosx::Geom shrunk = geosx::checked(GEOSBuffer_r(h(), order_[i]->poly.get(), -TOUCH_TOL, 8));
        if (GEOSisEmpty_r(h(), shrunk.get())) return false;
        const geosx::Prepared ps = geosx::prepare(shrunk.get());
        for (std::size_t k : query(shrunk.get())) {
            if (k == i || k == parent_[i] || parent_[k] == i) continue;
            // Tests the other contour's boundary, not its area, so one that surrounds i without
            // its line entering i does not count. holds() then rules out deeper descendants, which
            // the parent_ test above does not catch.
            if (GEOSPreparedIntersects_r(h(), ps.get(), boundary(k)) == 1 && !holds(i, k)) return true;
        }
        return false;
    }

    // The order of the tests is the rule: the first that matches wins, and each later one may
    // assume the earlier ones failed.
    void decide(std::size_t i) {
        Contour& c = *order_[i];
        const std::size_t p = parent_[i];
        c.parent = p == NONE ? nullptr : order_[p];
        c.hole_kind = HoleKind::None;
        if (p == NONE) {
            c.role = Role::Part;
            c.owner = &c;
            return;
        }
        const Contour& par = *order_[p];
        auto hole = [&](HoleKind k) {
            c.role = Role::Hole;
            c.hole_kind = k;
            // The owner is taken over from the parent, so a hole inside a hole still belongs to
            // the part around both.
            c.owner = par.owner;
        };
        // Ahead of the touch test, so a stencil contour stays a cut even where it meets its
        // parent's outline.
        if (c.kind == ContourKind::TextStencil) return hole(HoleKind::Cut);
        if (par.role == Role::Hole) return hole(own_hole_kind(c.kind));
        if (touches(i, p)) {
            c.role = Role::Sub;
            c.owner = par.owner;
            return;
        }
        // Circles, slots and walls are settled before the look at children, so they stay holes
        // even with contours inside them.
        if (c.kind == ContourKind::Circle) return hole(HoleKind::Circle);
        if (c.kind == ContourKind::Slot) return hole(HoleKind::Slot);
        if (uniformly_inset(i, p)) return hole(HoleKind::Wall);
        // Something nested in it or running through it makes the contour a part of its own, and
        // its children then take it as owner.
        if (has_children_[i] || crossed(i)) {
            c.role = Role::Part;
            c.owner = &c;
            return;
        }
        hole(HoleKind::Cut);
    }

    static HoleKind own_hole_kind(ContourKind k) {
        switch (k) {
            case ContourKind::Circle:
                return HoleKind::Circle;
            case ContourKind::Slot:
                return HoleKind::Slot;
            case ContourKind::Text:
                return HoleKind::Text;
            case ContourKind::Body:
            case ContourKind::TextStencil:
                return HoleKind::Cut;
        }
        return HoleKind::Cut;
    }

    // This and the vectors below share one index, the position by falling area. They get their
    // full size in the constructor, so pointers and references handed out by the caches stay
    // valid.
    std::vector<Contour*> order_;
    std::vector<double> area_;
    std::vector<Box> box_;
    std::vector<geosx::Geom> buffer_;
    std::vector<geosx::Prepared> prepared_buffer_;
    std::vector<geosx::Geom> boundary_;
    std::vector<geosx::Prepared> prepared_;
    std::vector<std::optional<Paths>> rings_;
    std::vector<std::size_t> parent_;
    std::vector<bool> has_children_;
    geosx::Tree tree_;
};

}  // namespace

// Each contour must carry its polygon, as area order, boxes and nesting are all read from it. The
// list keeps its own order; only the contours' fields change, and their parent and owner pointers
// refer to contours of the same list, which must outlive them.
void classify(ContourList& contours) {
    if (contours.empty()) return;
    Classifier(contours).run();
}

}  // namespace vm::analysis
