/*
 * Works out area, contour perimeter, cut length and open ends for a set of object ids, and words
 * the results as Polish report texts. area_data drives the figures: it filters the ids, has
 * check() link the objects into closed rings, measures each ring as a polygon, swaps in
 * closed-form figures where an object matches, then adds or subtracts rings by nesting depth.
 * calc_area and area_report only word its result. list_report goes its own way through the
 * entities and shares just the filter and the length sum.
 */
#include "core/analysis/area_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

#include "core/analysis/check.h"
#include "core/analysis/measure.h"
#include "core/geom/geom.h"
#include "core/geom/geosx_tree.h"
#include "core/geom/num.h"
#include "core/model/dimstyle.h"
#include "core/model/document.h"

namespace vm::analysis {

namespace {

constexpr double PI = std::numbers::pi;

GEOSContextHandle_t h() { return geosx::ctx(); }

// One infinite or NaN side rejects the whole box, which would otherwise spoil the union of boxes
// or the corner lookup.
bool finite_box(const Box& b) {
    return std::isfinite(b.xmin) && std::isfinite(b.ymin) && std::isfinite(b.xmax) && std::isfinite(b.ymax);
}

Box path_box(const Path& p) { return geom::bbox_of_paths(Paths{p}); }

// One ring of the check with its figures.
struct Ring {
    // Borrowed from the CheckResult's rings, so a Ring must not outlive the result it was built
    // from.
    const Path* pts = nullptr;
    Box box;
    double area = 0.0;
    double per = 0.0;
};

// An object with an exact closed form and its box.
struct Exact {
    Box box;
    double area = 0.0;
    double per = 0.0;
};

// An STR tree over items, each given by a geometry kept alive here; a query
// returns the item numbers whose envelopes meet the given geometry, ascending.
class Tree {
public:
    explicit Tree(std::vector<geosx::Geom> geoms) : geoms_(std::move(geoms)) {
        tree_.reset(GEOSSTRtree_create_r(h(), 10));
        if (!tree_) throw geosx::GeosError("GEOS: " + geosx::last_error());
        // The item number itself travels as the tree's payload pointer; it is never dereferenced,
        // so nothing has to be allocated or freed per item.
        for (std::size_t i = 0; i < geoms_.size(); ++i)
            GEOSSTRtree_insert_r(h(), tree_.get(), geoms_[i].get(), reinterpret_cast<void*>(i));
    }
    std::vector<std::size_t> query(const GEOSGeometry* g) const { return geosx::query(tree_, g); }

private:
    // Declared before the tree on purpose: members are destroyed in reverse order, so the tree
    // goes while its geometries still live.
    std::vector<geosx::Geom> geoms_;
    geosx::Tree tree_;
};

geosx::Geom box_polygon(double x0, double y0, double x1, double y1) {
    return geosx::polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Step 5: a ring that an exact object matches (box and area) takes that
// object's area and perimeter; the first matching object in id order wins.
void exact_correction(std::vector<Ring>& rings, const std::vector<Exact>& exact) {
    if (exact.empty() || rings.empty()) return;
    std::vector<geosx::Geom> corners;
    // Only the lower-left corner of each exact box is indexed. A small square around the ring's
    // own corner then finds the candidates, and the other sides are compared afterwards.
    corners.reserve(exact.size());
    for (const Exact& x : exact) corners.push_back(geosx::point({x.box.xmin, x.box.ymin}));
    const Tree tree(std::move(corners));
    for (Ring& r : rings) {
        // The tolerance grows with the ring, as a curve drawn in chords can fall short of its true
        // extremes: a 100 x 40 ring gets 0.001 * 100 + 0.001 = 0.101. The constant part keeps it
        // above zero for tiny rings.
        const double side = std::max(r.box.xmax - r.box.xmin, r.box.ymax - r.box.ymin);
        const double tol = 0.001 * side + 0.001;
        const geosx::Geom q = box_polygon(r.box.xmin - tol, r.box.ymin - tol, r.box.xmin + tol, r.box.ymin + tol);
        for (std::size_t i : tree.query(q.get())) {
            const Exact& x = exact[i];
            const bool near = std::abs(x.box.xmin - r.box.xmin) <= tol && std::abs(x.box.ymin - r.box.ymin) <= tol &&
                              std::abs(x.box.xmax - r.box.xmax) <= tol && std::abs(x.box.ymax - r.box.ymax) <= tol;
            // The area test tells apart shapes that share a box. A circle of radius 10 has area
            // 314.16, so the limit is about 6.28: its ring of 36 chords (312.57) matches, while a
            // 20 x 20 square (400) does not.
            if (!near || std::abs(x.area - r.area) > 0.02 * x.area + 1e-6) continue;
            r.area = x.area;
            r.per = x.per;
            break;
        }
    }
}

// Whether p lies inside the closed ring (first point repeated last), by
// the crossings of a ray to the right. A point on the boundary may count
// either way; a representative point lies inside its own ring, not on
// another's outline, in any drawing that nests.
bool inside(const Path& ring, Pt p) {
    bool in = false;
    // The first pair joins the last point to the first; in a closed ring these are equal, so that
    // edge has no height and is never crossed.
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Pt a = ring[i], b = ring[j];
        // Comparing with > on both ends counts a vertex level with p for one side only and skips
        // horizontal edges, so the division never meets a zero height. In a square from (0,0) to
        // (10,10) with p = (4,5), only the edge at x = 10 lies to the right: one crossing, inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Step 6: whether each ring is a hole (odd depth among larger rings); no
// value when GEOS cannot make the test. The rings that may contain a point
// come from a tree of their boxes; each is then asked with a plain
// crossing test, cheaper than preparing it in GEOS for the few points
// that reach it.
std::optional<std::vector<bool>> nesting(const std::vector<Ring>& rings) {
    // One ring that fails gives up the answer for all, since a missing ring would shift the depth
    // of those within it.
    try {
        std::vector<Pt> inside_pt;
        inside_pt.reserve(rings.size());
        std::vector<geosx::Geom> boxes;
        boxes.reserve(rings.size());
        for (const Ring& r : rings) {
            const geosx::Geom g = geosx::polygon(*r.pts);
            inside_pt.push_back(geosx::interior_point(g.get()));
            boxes.push_back(box_polygon(r.box.xmin, r.box.ymin, r.box.xmax, r.box.ymax));
        }
        const Tree tree(std::move(boxes));
        std::vector<bool> hole(rings.size(), false);
        for (std::size_t i = 0; i < rings.size(); ++i) {
            const Pt p = inside_pt[i];
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
            const geosx::Geom q = geosx::point(p);
            int depth = 0;
            // Only strictly larger rings count, so two rings of equal area never make each other
            // holes. Nested rings of areas 100, 25 and 4 get depths 0, 1 and 2: solid, hole,
            // solid.
            for (std::size_t j : tree.query(q.get()))
                if (j != i && rings[j].area > rings[i].area && inside(*rings[j].pts, p)) ++depth;
            hole[i] = depth % 2 == 1;
        }
        return hole;
    } catch (const geosx::GeosError&) {
        return std::nullopt;
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

std::string f2(double v) { return dimstyle::fmt_value(v, 2); }

}  // namespace

// Shoelace sum; the absolute value makes the direction of travel irrelevant, and the modulo closes
// the outline from the last point to the first. A 4 x 3 rectangle from the origin sums to 24,
// giving area 12 and perimeter 14. No points give zeros.
std::pair<double, double> polygon_area(std::span<const Pt> pts) {
    const std::size_t n = pts.size();
    double s = 0.0, per = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Pt a = pts[i], b = pts[(i + 1) % n];
        s += a.x * b.y - b.x * a.y;
        per += geom::dist(a, b);
    }
    return {std::abs(s) / 2.0, per};
}

// An entity without a length counts as zero, so sums need no special case.
double measured_length(const Entity& e) { return ent_length(e).value_or(0.0); }

// Returns area and perimeter, or no value for open objects and kinds without a closed form here.
std::optional<std::pair<double, double>> exact_closed(const Entity& e) {
    switch (e.kind()) {
        case Kind::Circle: {
            const double r = static_cast<const Circle&>(e).radius;
            return std::pair{PI * r * r, 2 * PI * r};
        }
        case Kind::Polyline: {
            const auto& p = static_cast<const Polyline&>(e);
            // Two vertices are enough, because arc segments between them can enclose an area.
            if (!p.closed || p.vertices.size() < 2) return std::nullopt;
            return std::pair{poly_area(p), p.length()};
        }
        case Kind::Ellipse: {
            const auto& el = static_cast<const Ellipse&>(e);
            // The sweep is in radians; only a full turn, within 1e-6 degrees, counts as closed.
            if (std::abs(el.sweep() * 180.0 / PI - 360.0) > 1e-6) return std::nullopt;
            const double a = el.a(), b = el.b();
            // The guard avoids 0/0 for an ellipse with no size. The perimeter is Ramanujan's
            // approximation, while the area is exact: a = 5, b = 3 gives hh = 0.0625 and a
            // perimeter of about 25.53. Equal axes give hh = 0 and the circle's 2πa.
            const double hh = a + b == 0 ? 0.0 : ((a - b) / (a + b)) * ((a - b) / (a + b));
            return std::pair{PI * a * b, PI * (a + b) * (1 + 3 * hh / (10 + std::sqrt(4 - 3 * hh)))};
        }
        default: return std::nullopt;
    }
}

// Follows the set, so the result is in ascending id order; ids the document doesn't hold are
// skipped. The pointers stay the document's.
std::vector<const Entity*> measured_ids(const Document& doc, const std::set<int>& ids) {
    std::vector<const Entity*> out;
    for (int id : ids) {
        const Entity* e = doc.entities.get(id);
        if (!e || e->kind() == Kind::Dimension || e->kind() == Kind::Text) continue;
        out.push_back(e);
    }
    return out;
}

// No value means nothing measurable was selected. With objects but no rings, the result still
// carries the cut length and open ends.
std::optional<AreaData> area_data(const Document& doc, const std::set<int>& ids) {
    const std::vector<const Entity*> ents = measured_ids(doc, ids);
    if (ents.empty()) return std::nullopt;
    std::set<int> measured;
    for (const Entity* e : ents) measured.insert(e->id);
    const CheckResult chk = check(doc, measured);
    AreaData d;
    // Cut length sums the objects themselves, open ones included, whereas the perimeter below sums
    // the rings, so the two can differ.
    for (const Entity* e : ents) d.cut += measured_length(*e);
    d.open = static_cast<int>(chk.open_ends.size());
    std::vector<Ring> rings;
    for (const Path& r : chk.rings) {
        // A triangle already takes four points, as the first is repeated; anything shorter
        // encloses nothing.
        if (r.size() < 4) continue;
        // The ring repeats its first point: the polygon is the points before it.
        const auto [a, p] = polygon_area(std::span<const Pt>(r.data(), r.size() - 1));
        rings.push_back(Ring{&r, path_box(r), a, p});
    }
    d.rings = static_cast<int>(rings.size());
    if (rings.empty()) return d;

    std::vector<Exact> exact;
    for (const Entity* e : ents)
        if (const auto x = exact_closed(*e)) {
            const Box b = e->bbox();
            if (finite_box(b)) exact.push_back({b, x->first, x->second});
        }
    // Has to run before nesting, which compares ring areas and should see the corrected ones.
    exact_correction(rings, exact);

    const auto hole = nesting(rings);
    for (std::size_t i = 0; i < rings.size(); ++i) {
        d.per += rings[i].per;
        // Without a nesting answer every ring is added as solid. A 100 x 100 square with a hole of
        // radius 10 gives net 10000 - 314.16 = 9685.84, but its perimeter adds both outlines: 400
        // + 62.83 = 462.83.
        if (hole && (*hole)[i]) {
            ++d.holes;
            d.net -= rings[i].area;
        } else {
            d.net += rings[i].area;
        }
    }
    return d;
}

// An empty selection, nothing measurable and no closed ring all end in no value, so a CalcArea
// always rests on at least one ring.
std::optional<CalcArea> calc_area(const Document& doc, const std::set<int>& ids) {
    if (ids.empty()) return std::nullopt;
    const auto d = area_data(doc, ids);
    if (!d || d->rings == 0) return std::nullopt;
    std::string note = "konturów " + num::int_text(d->rings);
    if (d->holes) note += ", otworów " + num::int_text(d->holes);
    if (d->open) note += " · uwaga: " + num::int_text(d->open) + " otwartych końców (SPR)";
    return CalcArea{d->net, std::move(note)};
}

std::string area_report(const Document& doc, const std::set<int>& ids) {
    const auto d = area_data(doc, ids);
    if (!d) return "POLE: w zaznaczeniu nie ma geometrii (wymiary i opisy się nie liczą).";
    if (d->rings == 0)
        return "POLE: brak zamkniętych konturów w zaznaczeniu — długość linii " + f2(d->cut) +
               " mm. Otwarte końce pokaże SPR.";
    // Square millimetres become square metres by dividing by 1e6, hence four decimals: 250000 mm²
    // is 0.25 m².
    std::string s = "Pole netto = " + f2(d->net) + " mm² (" + dimstyle::fmt_value(d->net / 1e6, 4) +
                    " m²)  ·  konturów: " + num::int_text(d->rings);
    if (d->holes) s += " (otworów " + num::int_text(d->holes) + ")";
    s += "  ·  obwód konturów = " + f2(d->per) + " mm  ·  długość cięcia = " + f2(d->cut) + " mm";
    if (d->open) s += "  ·  uwaga: " + num::int_text(d->open) + " otwartych końców (SPR)";
    return s;
}

// Counts dimensions and texts too, unlike the area figures; only the length part leaves them out.
std::string list_report(const Document& doc, const std::set<int>& ids) {
    std::vector<const Entity*> ents;
    for (int id : ids)
        if (const Entity* e = doc.entities.get(id)) ents.push_back(e);
    if (ents.empty()) return "INFO: nic nie zaznaczono.";
    std::vector<std::string> parts;

    // Types by falling count, ties in the order first met.
    std::vector<std::pair<std::string_view, int>> types;
    for (const Entity* e : ents) {
        auto it = std::find_if(types.begin(), types.end(), [&](const auto& t) { return t.first == e->type(); });
        if (it == types.end())
            types.emplace_back(e->type(), 1);
        else
            ++it->second;
    }
    std::stable_sort(types.begin(), types.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string head = "Zaznaczone: " + num::int_text(static_cast<long long>(ents.size())) + " (";
    for (std::size_t i = 0; i < types.size(); ++i)
        head += (i ? ", " : "") + std::string(types[i].first) + " " + num::int_text(types[i].second);
    parts.push_back(head + ")");

    // Starts without a value rather than as a zero box, which would pull the extents towards the
    // origin.
    std::optional<Box> box;
    for (const Entity* e : ents) {
        // Points and hatches pass whatever their paths hold; other kinds need at least one path
        // with a point before their box is used.
        const bool has_points =
            e->kind() == Kind::PointEnt || e->kind() == Kind::Hatch ||
            std::any_of(e->paths()->begin(), e->paths()->end(), [](const Path& p) { return !p.empty(); });
        if (!has_points) continue;
        const Box b = e->bbox();
        if (finite_box(b)) box = geom::bbox_union(box, b);
    }
    if (box)
        parts.push_back("gabaryt " + f2(box->xmax - box->xmin) + " × " + f2(box->ymax - box->ymin) + " mm, od (" +
                        f2(box->xmin) + "; " + f2(box->ymin) + ")");

    const std::vector<const Entity*> measured = measured_ids(doc, ids);
    if (!measured.empty()) {
        double cut = 0.0;
        for (const Entity* e : measured) cut += measured_length(*e);
        parts.push_back("długość linii " + f2(cut) + " mm");
    }

    // The set drops repeated names and sorts them, so the six shown are the first in order; a
    // seventh layer turns the rest into an ellipsis.
    std::set<std::string> layers;
    for (const Entity* e : ents) layers.insert(e->layer);
    std::string lay = "warstwy: ";
    int n = 0;
    for (const std::string& l : layers) {
        if (n == 6) break;
        lay += (n++ ? ", " : "") + l;
    }
    if (layers.size() > 6) lay += "…";
    parts.push_back(lay);

    // Properties are listed for a single object only.
    if (ents.size() == 1) {
        try {
            std::string rows;
            for (const PropRow& r : ents.front()->describe())
                rows += (rows.empty() ? "" : " · ") + r.label + " " + r.value;
            if (!rows.empty()) parts.push_back(rows);
        } catch (const std::exception&) {  // a description that fails leaves only its own part out
        }
    }

    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "  ·  " : "") + parts[i];
    return out;
}

}  // namespace vm::analysis
