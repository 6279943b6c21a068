// Parts from classified contours, balloon anchors, grouping and regrouping.
#include "core/analysis/parts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include "core/geom/geom.h"
#include "core/geom/geosx_tree.h"

namespace vm::analysis {

namespace {

GEOSContextHandle_t h() { return geosx::ctx(); }

// Boxes of parts answering which of them a box meets, ascending; a GEOS
// STR-tree, so neither loose lines nor anchors look at every part.
class BoxIndex {
public:
    explicit BoxIndex(const std::vector<std::optional<Box>>& boxes) {
        tree_.reset(GEOSSTRtree_create_r(h(), 10));
        if (!tree_) throw geosx::GeosError("GEOS: " + geosx::last_error());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // A part without a box is skipped but still uses up its index, so the hits of meeting
            // remain positions in the caller's list.
            if (!boxes[i]) continue;
            const Box& b = *boxes[i];
            // The tree compares envelopes only, and the envelope of a box's diagonal is the box
            // itself, so a two-point line is enough as key.
            keys_.push_back(geosx::linestring({{b.xmin, b.ymin}, {b.xmax, b.ymax}}));
            // The item is the index itself cast to a pointer, never an address to follow; index 0
            // is therefore a null item.
            GEOSSTRtree_insert_r(h(), tree_.get(), keys_.back().get(), reinterpret_cast<void*>(i));
        }
    }
    // Hits are by box only, so callers must run their own exact test. A part asked about with its
    // own box finds itself too.
    std::vector<std::size_t> meeting(const Box& b) const {
        std::vector<std::size_t> hits;
        const geosx::Geom q = geosx::linestring({{b.xmin, b.ymin}, {b.xmax, b.ymax}});
        geosx::query(tree_, q.get(), hits);
        return hits;
    }

private:
    // The tree does not own the inserted geometries. Members are destroyed in reverse order, so
    // with keys_ declared first the tree goes before its keys.
    std::vector<geosx::Geom> keys_;
    geosx::Tree tree_;
};

std::optional<Box> poly_box(const GEOSGeometry* g) {
    // GEOSisEmpty_r returns 2 on an error, so comparing with 0 also treats a failing geometry as
    // having no box.
    if (!g || GEOSisEmpty_r(h(), g) != 0) return std::nullopt;
    return geosx::bounds(g);
}

Box grown(Box b, double d) { return {b.xmin - d, b.ymin - d, b.xmax + d, b.ymax + d}; }

// Boxes of the interior rings: the openings of a frame.
std::vector<Box> ring_boxes(const GEOSGeometry* g, bool single_polygon_only) {
    std::vector<Box> out;
    if (!g) return out;
    // With the flag set, anything but a single polygon yields no openings; assemble asks for this,
    // part_from_contours does not.
    if (single_polygon_only && GEOSGeomTypeId_r(h(), g) != GEOS_POLYGON) return out;
    for (const geosx::PolygonRings& p : geosx::polygons(g))
        for (const Path& ring : p.holes) out.push_back(geom::bbox_of_paths({ring}));
    return out;
}

geosx::Geom united(const GEOSGeometry* a, const GEOSGeometry* b) {
    std::vector<geosx::Geom> two;
    // The collection takes over its members, so both inputs are cloned and stay with their owners.
    // That lets a caller assign the result over one of the inputs.
    two.push_back(geosx::clone(a));
    two.push_back(geosx::clone(b));
    return geosx::checked(GEOSUnaryUnion_r(h(), geosx::collection(GEOS_GEOMETRYCOLLECTION, std::move(two)).get()));
}

bool is_laser_text(ContourKind k) { return k == ContourKind::Text || k == ContourKind::TextStencil; }

std::vector<int> present(const std::vector<int>& ids, const Lookup& get) {
    std::vector<int> out;
    for (int id : ids)
        if (get(id)) out.push_back(id);
    return out;
}

}  // namespace

// Lists ids in the order body, extra, subs, holes, without removing repeats. The voids are boxes
// and have no ids.
std::vector<int> Part::all_ids() const {
    std::vector<int> out = body;
    out.insert(out.end(), extra.begin(), extra.end());
    for (const auto& s : subs) out.insert(out.end(), s.begin(), s.end());
    for (const Hole& hole : holes) out.insert(out.end(), hole.ents.begin(), hole.ents.end());
    return out;
}

std::vector<int> PartGroup::all_ids() const {
    std::vector<int> out;
    for (const PartPtr& p : parts) {
        const std::vector<int> ids = p->all_ids();
        out.insert(out.end(), ids.begin(), ids.end());
    }
    return out;
}

// Estimates the bytes held, mostly from capacities rather than sizes, since reserved room takes
// memory too. Null groups and parts are passed over.
std::size_t footprint(const PartGroups& groups) {
    std::size_t n = groups.capacity() * sizeof(PartGroupPtr);
    for (const PartGroupPtr& g : groups) {
        if (!g) continue;
        n += sizeof(PartGroup) + g->name.capacity() + g->parts.capacity() * sizeof(PartPtr);
        for (const PartPtr& p : g->parts) {
            if (!p) continue;
            n += sizeof(Part) + p->name.capacity() + p->all_ids().size() * sizeof(int) +
                 p->voids.capacity() * sizeof(Box) + geosx::footprint(p->poly.get());
            n += (p->subs.capacity() + p->holes.capacity()) * sizeof(std::vector<int>);
            for (const SigItem& item : p->sig) n += sizeof(SigItem) + item.capacity() * sizeof(SigValue);
        }
    }
    return n;
}

// Ids that are not found are skipped. The result is empty when none is found, so callers must test
// it before use.
std::optional<Box> bbox_of(const std::vector<int>& ids, const Lookup& get) {
    std::optional<Box> box;
    for (int id : ids)
        if (const Entity* e = get(id)) box = geom::bbox_union(box, e->bbox());
    return box;
}

// Works on all parts at once, because each anchor should avoid the neighbours' areas. Every poly
// must be final by now; a part with no or an empty poly keeps the anchor it had.
void place_anchors(const std::vector<PartPtr>& parts) {
    std::vector<std::optional<Box>> boxes;
    boxes.reserve(parts.size());
    for (const PartPtr& p : parts) boxes.push_back(poly_box(p->poly.get()));
    const BoxIndex index(boxes);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Part& part = *parts[i];
        if (!boxes[i]) continue;
        try {
            std::vector<geosx::Geom> others;
            for (std::size_t j : index.meeting(*boxes[i]))
                if (j != i) others.push_back(geosx::clone(parts[j]->poly.get()));
            geosx::Geom free;
            if (!others.empty()) {
                geosx::Geom all = geosx::checked(
                    GEOSUnaryUnion_r(h(), geosx::collection(GEOS_GEOMETRYCOLLECTION, std::move(others)).get()));
                // Leaves what no neighbour covers, for instance a plate without the part lying on
                // it. Without neighbours free stays null and the whole poly is used.
                free = geosx::checked(GEOSDifference_r(h(), part.poly.get(), all.get()));
            }
            const GEOSGeometry* area = free ? free.get() : part.poly.get();
            // Less than 2 % left over is too little to point at: of an area of 1000, a rest of 15
            // falls back to the whole part, while 30 is kept.
            if (GEOSisEmpty_r(h(), area) != 0 || geosx::area(area) < 0.02 * geosx::area(part.poly.get()))
                area = part.poly.get();
            // Declared outside the block below because area may end up pointing into it and is
            // still read for the anchor.
            geosx::Geom largest;
            if (GEOSGeomTypeId_r(h(), area) != GEOS_POLYGON) {
                // Starting below zero lets even a member of zero area win; on a tie the first one
                // stays.
                double best = -1.0;
                for (geosx::Geom& member : geosx::polygon_parts(area))
                    if (const double a = geosx::area(member.get()); a > best) {
                        best = a;
                        largest = std::move(member);
                    }
                if (largest) area = largest.get();
            }
            // An interior point lies on the area itself, while the centroid of an L-shape or a
            // frame may fall outside it.
            part.anchor = geosx::interior_point(area);
        } catch (const geosx::GeosError&) {
            try {
                // The centroid is the second choice when any step above throws. If that fails as
                // well, the part is left without an anchor.
                part.anchor = geosx::centroid(part.poly.get());
            } catch (const geosx::GeosError&) {
                part.anchor.reset();
            }
        }
    }
}

std::vector<PartPtr> assemble(const ContourList& contours, const std::vector<int>& loose, const Lookup& get) {
    std::vector<PartPtr> parts;
    // Owners are looked up by contour address. The Part pointers stay valid while parts grows,
    // since each Part lives on the heap behind its shared pointer.
    std::unordered_map<const Contour*, Part*> of;
    for (const auto& c : contours) {
        if (c->role != Role::Part) continue;
        auto p = std::make_shared<Part>();
        p->body = c->ents;
        if (c->poly) p->poly = geosx::clone(c->poly.get());
        // Openings are read from the outline before ribs are united into poly. Laser text is left
        // out, so the inner rings of letters do not make it a frame in part_name.
        if (!is_laser_text(c->kind)) p->voids = ring_boxes(c->poly.get(), true);
        of.emplace(c.get(), p.get());
        parts.push_back(std::move(p));
    }
    // A second pass, because a rib or hole may come in the list before the part that owns it.
    // Contours whose owner is no part are dropped.
    for (const auto& c : contours) {
        if (c->role == Role::Part) continue;
        const auto it = of.find(c->owner);
        if (it == of.end()) continue;
        Part& p = *it->second;
        if (c->role == Role::Sub) {
            p.subs.push_back(c->ents);
            if (c->poly) {
                try {
                    // Ribs widen poly, so that loose lines on a rib find the part and the anchors
                    // of neighbours avoid it.
                    p.poly = p.poly ? united(p.poly.get(), c->poly.get()) : geosx::clone(c->poly.get());
                } catch (const geosx::GeosError&) {
                    // The outline alone still holds the part; the rib stays listed.
                }
            }
        } else if (c->role == Role::Hole) {
            p.holes.push_back({c->hole_kind, c->ents});
        }
    }

    // Loose lines to the smallest part that holds them (grown by TOUCH_TOL).
    std::vector<std::optional<Box>> boxes;
    std::vector<double> areas;
    for (const PartPtr& p : parts) {
        const std::optional<Box> b = poly_box(p->poly.get());
        // A part without a box never enters the index, so the loop below never buffers a missing
        // poly.
        boxes.push_back(b ? std::optional<Box>(grown(*b, TOUCH_TOL)) : std::nullopt);
        areas.push_back(geosx::area(p->poly.get()));
    }
    const BoxIndex index(boxes);
    // Buffers and prepared forms are made on first need and reused for later lines. A prepared
    // geometry refers to its source, so grown_polys must outlive holds, which this order of
    // declaration ensures.
    std::vector<geosx::Geom> grown_polys(parts.size());
    std::vector<geosx::Prepared> holds(parts.size());
    for (int id : loose) {
        const Entity* e = get(id);
        if (!e || !e->paths() || e->paths()->empty()) continue;
        const Path& path = e->paths()->front();
        if (path.size() < 2) continue;
        try {
            const geosx::Geom line = geosx::linestring(path);
            std::optional<std::size_t> best;
            for (std::size_t i : index.meeting(geom::bbox_of_paths({path}))) {
                if (!holds[i]) {
                    grown_polys[i] = geosx::checked(GEOSBuffer_r(h(), parts[i]->poly.get(), TOUCH_TOL, 8));
                    holds[i] = geosx::prepare(grown_polys[i].get());
                }
                // Growing matters for a line lying right on the outline, which the bare polygon
                // would not contain. Only 1 means yes, as 2 reports an error. If parts of area 500
                // and 80 both hold the line, it goes to the one of 80.
                if (GEOSPreparedContains_r(h(), holds[i].get(), line.get()) == 1 && (!best || areas[i] < areas[*best]))
                    best = i;
            }
            if (best) parts[*best]->extra.push_back(id);
        } catch (const geosx::GeosError&) {
            // A line GEOS cannot take belongs to no part, as one lying outside.
        }
    }
    // Comes after the ribs are united, since the anchors are computed from the final polys.
    place_anchors(parts);
    return parts;
}

PartPtr part_from_contours(const ContourList& contours, const std::vector<int>& loose) {
    const Contour* outline = nullptr;
    // The contour with the largest area becomes the outline, whatever its role; starting at -1
    // admits an area of zero. Without contours the result is null.
    double best = -1.0;
    for (const auto& c : contours)
        if (const double a = c->area(); a > best) {
            best = a;
            outline = c.get();
        }
    if (!outline) return nullptr;
    auto p = std::make_shared<Part>();
    p->body = outline->ents;
    p->voids = ring_boxes(outline->poly.get(), false);
    if (outline->poly) p->poly = geosx::clone(outline->poly.get());
    for (const auto& c : contours) {
        if (c.get() == outline) continue;
        if (c->role == Role::Hole) {
            p->holes.push_back({c->hole_kind, c->ents});
            continue;
        }
        // Every contour that is neither the outline nor a hole counts as a rib here, even one with
        // the role Part.
        p->subs.push_back(c->ents);
        if (c->poly) {
            try {
                p->poly = p->poly ? united(p->poly.get(), c->poly.get()) : geosx::clone(c->poly.get());
            } catch (const geosx::GeosError&) {
                // The outline alone still holds the part.
            }
        }
    }
    // All loose lines are taken as given, without the containment test that assemble makes.
    p->extra = loose;
    place_anchors({p});
    return p;
}

// Writes sig, group and name into the parts passed in, which must not be null. Parts belong
// together exactly when their signatures are equal.
PartGroups group_parts_of(const std::vector<PartPtr>& parts, const Lookup& get) {
    std::map<Signature, std::size_t> seen;
    std::vector<std::vector<PartPtr>> groups;
    std::unordered_map<const Part*, std::optional<Box>> box;
    for (const PartPtr& p : parts) {
        p->sig = signature(*p, get);
        box[p.get()] = bbox_of(p->all_ids(), get);
        // The emplace offers the next free group index and keeps the old one if the signature is
        // known: signatures A, B, A give the groups {1st, 3rd} and {2nd}.
        const auto [it, fresh] = seen.emplace(p->sig, groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(p);
    }
    auto area = [&](const PartPtr& p) {
        const std::optional<Box>& b = box.at(p.get());
        return b ? (b->xmax - b->xmin) * (b->ymax - b->ymin) : 0.0;
    };
    // Largest box first, which fixes the group numbers below. Equal areas keep the order in which
    // they first appeared, and parts without a box count as 0.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const auto& a, const auto& b) { return area(a.front()) > area(b.front()); });
    PartGroups out;
    constexpr double LAST = std::numeric_limits<double>::infinity();
    for (std::vector<PartPtr>& members : groups) {
        std::stable_sort(members.begin(), members.end(), [&](const PartPtr& a, const PartPtr& b) {
            const std::optional<Box>& ba = box.at(a.get());
            const std::optional<Box>& bb = box.at(b.get());
            // Members run from left to right, then upwards: (0, 5) comes before (10, 0). Infinity
            // sends parts without a box to the end.
            const std::pair<double, double> ka = ba ? std::pair{ba->xmin, ba->ymin} : std::pair{LAST, LAST};
            const std::pair<double, double> kb = bb ? std::pair{bb->xmin, bb->ymin} : std::pair{LAST, LAST};
            return ka < kb;
        });
        auto g = std::make_shared<PartGroup>();
        g->number = static_cast<int>(out.size()) + 1;
        g->name = part_name(*members.front(), get);
        for (const PartPtr& p : members) {
            // This overwrites a name given by hand, so regroup_of has to save such names before
            // calling and put them back afterwards.
            p->group = g->number;
            p->name = g->name;
        }
        g->parts = std::move(members);
        out.push_back(std::move(g));
    }
    return out;
}

PartGroups regroup_of(const PartGroups& groups, const Lookup& get) {
    std::vector<PartPtr> kept;
    std::unordered_map<const Part*, std::string> hand;
    for (const PartGroupPtr& g : groups) {
        if (!g) continue;
        for (const PartPtr& p : g->parts) {
            if (!p) continue;
            // Trims the id lists of the shared part in place; poly, voids and anchor stay as they
            // were.
            p->body = present(p->body, get);
            p->extra = present(p->extra, get);
            std::vector<std::vector<int>> subs;
            for (const auto& s : p->subs)
                if (std::vector<int> left = present(s, get); !left.empty()) subs.push_back(std::move(left));
            p->subs = std::move(subs);
            std::vector<Hole> holes;
            for (const Hole& hole : p->holes)
                if (std::vector<int> left = present(hole.ents, get); !left.empty())
                    holes.push_back({hole.kind, std::move(left)});
            p->holes = std::move(holes);
            // A part that has lost all its entities disappears from the result, and the groups are
            // numbered anew without it.
            if (p->all_ids().empty()) continue;
            if (p->custom_name) hand.emplace(p.get(), p->name);
            kept.push_back(p);
        }
    }
    PartGroups out = group_parts_of(kept, get);
    for (const PartGroupPtr& g : out) {
        // If several members carry a name given by hand, the leftmost one wins, as the members are
        // already sorted.
        const auto first =
            std::find_if(g->parts.begin(), g->parts.end(), [&](const PartPtr& p) { return hand.count(p.get()) != 0; });
        if (first == g->parts.end()) continue;
        g->name = hand.at(first->get());
        for (const PartPtr& p : g->parts) {
            p->name = g->name;
            // Marks the whole group, so the name survives the next regrouping even if the part it
            // came from is gone by then.
            p->custom_name = true;
        }
    }
    return out;
}

}  // namespace vm::analysis
