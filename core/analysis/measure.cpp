// Lengths, rows and exact areas of single entities and contours.
#include "core/analysis/measure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/geosx.h"
#include "core/geom/num.h"

namespace vm::analysis {

namespace {

constexpr double PI = std::numbers::pi;
// Arc angles are held in degrees, while ArcPiece, the trigonometry and the bulge arcs work in
// radians; this factor is the bridge.
constexpr double DEG = PI / 180.0;

// Simpson's rule over the ellipse's own sweep, 1024 intervals.
double ellipse_length(const Ellipse& e) {
    const double a = e.a(), b = e.b(), sw = e.sweep();
    constexpr int N = 1024;
    const double h = sw / N;
    // Speed of the point (a·cos t, b·sin t) as t grows; its integral over the sweep is the arc
    // length.
    auto f = [&](double t) { return std::hypot(a * std::sin(t), b * std::cos(t)); };
    double s = f(e.start) + f(e.start + sw);
    // Simpson weights: 4 on odd steps, 2 on even ones, 1 on the two ends, which needs N to be
    // even. When a = b = r, the weights sum to 3072, so the result is 1024·h·r, exactly sweep
    // times radius.
    for (int i = 1; i < N; ++i) s += (i % 2 ? 4.0 : 2.0) * f(e.start + h * i);
    return s * h / 3.0;
}

// One arc of an entity as the flattening made it: centre, radius, start
// (radians), signed sweep (radians) and the number of chords.
struct ArcPiece {
    Pt c;
    double r = 0.0;
    double start = 0.0;
    double sweep = 0.0;
    int n = 1;
};

// The step counts must be those of the flattening, because contour_exact corrects the polygon
// chord by chord. Kinds other than arc and polyline give an empty list and so get no correction
// there.
std::vector<ArcPiece> arc_pieces(const Entity& e) {
    std::vector<ArcPiece> out;
    if (e.kind() == Kind::Arc) {
        const auto& a = static_cast<const Arc&>(e);
        const double sw = geom::arc_sweep(a.start, a.end);
        // arc_steps takes the sweep in degrees, bulge_steps below takes it in radians.
        out.push_back({a.center, a.radius, a.start * DEG, sw * DEG, geom::arc_steps(sw)});
    } else if (e.kind() == Kind::Polyline) {
        const auto& p = static_cast<const Polyline&>(e);
        for (std::size_t i = 0, n = p.segment_count(); i < n; ++i) {
            const Segment s = p.segment(i);
            // A straight segment has no bow to correct, and one of no length defines no circle.
            if (std::fabs(s.bulge) < geom::BULGE_STRAIGHT || geom::dist(s.p1, s.p2) < geom::EPS) continue;
            const geom::BulgeArc b = geom::bulge_arc(s.p1, s.p2, s.bulge);
            out.push_back({{b.cx, b.cy}, b.r, b.start, b.sweep, geom::bulge_steps(b.sweep)});
        }
    }
    return out;
}

// The edges of a polygon's rings in a grid of square cells, answering
// whether any edge passes within a distance of a point without asking GEOS
// for each arc step (a point and a distance query each cost far more).
class EdgeGrid {
public:
    // Copies the edges, sizes the grid from their bounding box and lists each edge in every cell
    // its own box touches. An edge can therefore sit in cells it doesn't cross, which costs an
    // extra distance test but never misses a hit.
    explicit EdgeGrid(const std::vector<geosx::PolygonRings>& polys) {
        for (const geosx::PolygonRings& poly : polys) {
            add(poly.shell);
            for (const Path& ring : poly.holes) add(ring);
        }
        // Without edges there are no cells either; within() tests for this before it touches the
        // grid.
        if (edges_.empty()) return;
        box_ = Box{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const auto& [a, b] : edges_) {
            box_.xmin = std::min({box_.xmin, a.x, b.x});
            box_.ymin = std::min({box_.ymin, a.y, b.y});
            box_.xmax = std::max({box_.xmax, a.x, b.x});
            box_.ymax = std::max({box_.ymax, a.y, b.y});
        }
        // The floor keeps the cell size above zero when all edges fall on one point.
        const double span = std::max({box_.xmax - box_.xmin, box_.ymax - box_.ymin, 1e-9});
        // About as many cells along the longer side as the root of the edge count. With 400 edges
        // in a box of 100 × 50, side is 20 and a cell 5 wide, giving 21 × 11 cells; the extra one
        // takes points lying on the far border.
        const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(edges_.size()))), 1, 1024);
        cell_ = span / side;
        nx_ = static_cast<int>((box_.xmax - box_.xmin) / cell_) + 1;
        ny_ = static_cast<int>((box_.ymax - box_.ymin) / cell_) + 1;
        cells_.resize(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_));
        for (std::size_t i = 0; i < edges_.size(); ++i) {
            const auto& [a, b] = edges_[i];
            const auto [i0, j0] = at({std::min(a.x, b.x), std::min(a.y, b.y)});
            const auto [i1, j1] = at({std::max(a.x, b.x), std::max(a.y, b.y)});
            for (int ix = i0; ix <= i1; ++ix)
                for (int iy = j0; iy <= j1; ++iy) cells_[index(ix, iy)].push_back(i);
        }
    }

    // Whether some edge lies within d of p (distance ≤ d).
    bool within(Pt p, double d) const {
        if (edges_.empty() || !geom::finite(p)) return false;
        if (p.x < box_.xmin - d || p.x > box_.xmax + d || p.y < box_.ymin - d || p.y > box_.ymax + d) return false;
        // An edge within d has its nearest point inside this square, and it is listed in that
        // point's cell, so searching the cells of the square is enough.
        const auto [i0, j0] = at({p.x - d, p.y - d});
        const auto [i1, j1] = at({p.x + d, p.y + d});
        for (int ix = i0; ix <= i1; ++ix)
            for (int iy = j0; iy <= j1; ++iy)
                for (std::size_t e : cells_[index(ix, iy)])
                    if (geom::point_seg_dist(p, edges_[e].first, edges_[e].second) <= d) return true;
        return false;
    }

private:
    // The ring must repeat its first point at the end, since no closing edge is added here.
    void add(const Path& ring) {
        for (std::size_t i = 0; i + 1 < ring.size(); ++i) edges_.emplace_back(ring[i], ring[i + 1]);
    }
    std::pair<int, int> at(Pt p) const {
        // Clamped as a double first: a far point must not overflow the cast.
        auto clamp = [](double v, int n) {
            return static_cast<int>(std::clamp(std::floor(v), 0.0, static_cast<double>(n - 1)));
        };
        return {clamp((p.x - box_.xmin) / cell_, nx_), clamp((p.y - box_.ymin) / cell_, ny_)};
    }
    std::size_t index(int ix, int iy) const {
        return static_cast<std::size_t>(ix) * static_cast<std::size_t>(ny_) + static_cast<std::size_t>(iy);
    }

    std::vector<std::pair<Pt, Pt>> edges_;
    Box box_{};
    double cell_ = 1.0;
    int nx_ = 1;
    int ny_ = 1;
    std::vector<std::vector<std::size_t>> cells_;
};

const Entity* lookup(const ById& byid, int id) {
    const auto it = byid.find(id);
    return it == byid.end() ? nullptr : it->second;
}

}  // namespace

// Nothing is returned for kinds without a cutting length, which differs from a length of zero.
// Curves use their own formulas; laser text sums its flattened rings.
std::optional<double> ent_length(const Entity& e) {
    switch (e.kind()) {
        case Kind::LaserText: {
            double s = 0.0;
            for (const Path& ring : static_cast<const LaserText&>(e).contours()) s += geom::path_length(ring);
            return s;
        }
        case Kind::Text:
        case Kind::Dimension:
        case Kind::PointEnt:
        case Kind::Hatch: return std::nullopt;
        case Kind::Line: return static_cast<const Line&>(e).length();
        case Kind::Circle: return 2 * PI * static_cast<const Circle&>(e).radius;
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            return geom::arc_sweep(a.start, a.end) * DEG * a.radius;
        }
        case Kind::Ellipse: return ellipse_length(static_cast<const Ellipse&>(e));
        case Kind::Polyline: return static_cast<const Polyline&>(e).length();
        case Kind::Entity: break;
    }
    // Only the plain Entity kind gets here; its length is that of its flattened paths, if it has
    // them.
    const PathsPtr& paths = e.paths();
    if (!paths) return std::nullopt;
    double s = 0.0;
    for (const Path& p : *paths) s += geom::path_length(p);
    return s;
}

// Signed shoelace area of the chords plus the circular segment under each bulge, with the sign
// dropped only at the end so that either winding works. Two vertices 2 apart, both with bulge 1,
// have a chord area of 0 and two half discs of π/2, together π.
double poly_area(const Polyline& p) {
    double s = 0.0;
    for (const Segment& g : p.segments()) {
        s += (g.p1.x * g.p2.y - g.p2.x * g.p1.y) / 2.0;
        if (std::fabs(g.bulge) > 1e-12 && geom::dist(g.p1, g.p2) > 1e-9) {
            const geom::BulgeArc a = geom::bulge_arc(g.p1, g.p2, g.bulge);
            const double th = std::fabs(a.sweep);
            const double seg = a.r * a.r / 2.0 * (th - std::sin(th));
            // A positive bulge turns counterclockwise, so its segment counts like counterclockwise
            // area: it enlarges a counterclockwise outline and shrinks a clockwise one.
            s += g.bulge > 0 ? seg : -seg;
        }
    }
    return std::fabs(s);
}

std::vector<PropRow> ent_rows(const Entity& e) {
    switch (e.kind()) {
        case Kind::Line: {
            const auto& l = static_cast<const Line&>(e);
            return {{"ΔX", ftrim(l.p2.x - l.p1.x)},
                    {"ΔY", ftrim(l.p2.y - l.p1.y)},
                    {"Środek", ftrim((l.p1.x + l.p2.x) / 2.0) + "; " + ftrim((l.p1.y + l.p2.y) / 2.0)}};
        }
        case Kind::Circle: {
            const double r = static_cast<const Circle&>(e).radius;
            return {{"Obwód", fmt_len(2 * PI * r)}, {"Pole", fmt_area(PI * r * r)}};
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            // s is the sweep in degrees for display, t the same in radians. For r = 10 and 180°
            // the chord is 20, the rise 10 and the sector area 157.08.
            const double s = geom::arc_sweep(a.start, a.end), t = s * DEG, r = a.radius;
            return {{"Kąt łuku", ftrim(s) + "°"},
                    {"Długość łuku", fmt_len(t * r)},
                    {"Cięciwa", fmt_len(2 * r * std::sin(t / 2))},
                    {"Strzałka", fmt_len(r * (1 - std::cos(t / 2)))},
                    {"Pole wycinka", fmt_area(r * r * t / 2)}};
        }
        case Kind::Ellipse: {
            const auto& el = static_cast<const Ellipse&>(e);
            if (el.is_full()) return {{"Obwód", fmt_len(ellipse_length(el))}, {"Pole", fmt_area(PI * el.a() * el.b())}};
            return {{"Długość łuku", fmt_len(ellipse_length(el))}};
        }
        case Kind::Polyline: {
            const auto& p = static_cast<const Polyline&>(e);
            const std::vector<Segment> segs = p.segments();
            long long arcs = 0;
            for (const Segment& g : segs)
                if (std::fabs(g.bulge) > 1e-12) ++arcs;
            std::string count = num::int_text(static_cast<long long>(segs.size()));
            if (arcs > 0) count += " (łuków: " + num::int_text(arcs) + ")";
            std::vector<PropRow> rows{{"Segmentów", count}, {"Długość", fmt_len(p.length())}};
            // Two vertices are enough, because bulged segments between them can enclose an area.
            if (p.closed && p.vertices.size() >= 2) rows.push_back({"Pole", fmt_area(poly_area(p))});
            return rows;
        }
        case Kind::LaserText: return {{"Długość cięcia", fmt_len(ent_length(e).value_or(0.0))}};
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Text:
        case Kind::Hatch:
        case Kind::Dimension: break;
    }
    return {};
}

// Returns area and perimeter. A lone circle or full ellipse uses its closed formula; anything else
// starts from the chord polygon and gets a correction for each arc step found on its outline.
std::pair<double, double> contour_exact(const Contour& c, const ById& byid) {
    if (c.ents.size() == 1) {
        if (const Entity* e = lookup(byid, c.ents[0])) {
            if (e->kind() == Kind::Circle) {
                const double r = static_cast<const Circle*>(e)->radius;
                return {PI * r * r, 2 * PI * r};
            }
            if (e->kind() == Kind::Ellipse) {
                const auto* el = static_cast<const Ellipse*>(e);
                if (el->is_full()) return {PI * el->a() * el->b(), ellipse_length(*el)};
            }
        }
    }
    const GEOSContextHandle_t h = geosx::ctx();
    double area = geosx::area(c.poly.get());
    double perim = 0.0;
    if (c.poly) GEOSLength_r(h, c.poly.get(), &perim);
    std::vector<ArcPiece> pieces;
    for (int id : c.ents)
        if (const Entity* e = lookup(byid, id); e && e->kind() != Kind::LaserText)
            for (const ArcPiece& p : arc_pieces(*e)) pieces.push_back(p);
    // Straight outlines are already exact, and without a polygon there is nothing to correct.
    if (pieces.empty() || !c.poly) return {area, perim};
    const EdgeGrid edges(geosx::polygons(c.poly.get()));
    const geosx::Prepared inside = geosx::prepare(c.poly.get());
    for (const ArcPiece& p : pieces) {
        // One step of the flattened arc: phi keeps the direction for walking along it, alpha is
        // its size. With r = 10 and steps of 10°, seg is about 0.0442, gain 0.0022 and the rise
        // within reach 0.0381.
        const double phi = p.sweep / p.n, alpha = std::fabs(phi);
        const double seg = p.r * p.r / 2.0 * (alpha - std::sin(alpha));
        const double gain = p.r * alpha - 2 * p.r * std::sin(alpha / 2);
        // The middle of an arc step lies exactly this rise away from its chord; the small addition
        // absorbs rounding.
        const double reach = p.r * (1 - std::cos(alpha / 2)) + 1e-6;
        for (int k = 0; k < p.n; ++k) {
            const double t = p.start + phi * (k + 0.5);
            const Pt mid{p.c.x + p.r * std::cos(t), p.c.y + p.r * std::sin(t)};
            // A step whose chord isn't on the polygon's outline, such as an arc left inside the
            // material of a joined cluster, must change neither figure.
            if (!edges.within(mid, reach)) continue;
            const geosx::Geom pt = geosx::point(mid);
            // If the arc's middle is inside the polygon, the arc bows inwards and the chord took
            // in too much, so the segment is subtracted; otherwise it is added. Holes follow the
            // same test, since their inside isn't part of the polygon.
            area += GEOSPreparedContains_r(h, inside.get(), pt.get()) == 1 ? -seg : seg;
            // The arc is longer than its chord whichever way it bows.
            perim += gain;
        }
    }
    return {area, perim};
}

std::string hole_label(const Contour& c, double area, const ById& byid) {
    if (c.hole_kind == HoleKind::Circle) {
        // A round hole joined from several entities has no single radius to read, so the diameter
        // comes from the area: 78.54 gives 10. A lone circle replaces this with its own radius
        // below.
        double d = 2.0 * std::sqrt(std::max(area, 0.0) / PI);
        if (c.ents.size() == 1)
            if (const Entity* e = lookup(byid, c.ents[0]); e && e->kind() == Kind::Circle)
                d = 2.0 * static_cast<const Circle*>(e)->radius;
        return "Ø" + ftrim(d, 2);
    }
    // Tested before the name table, so stencil text gets this label whatever its hole kind, except
    // Circle.
    if (c.kind == ContourKind::TextStencil) return "napis";
    for (const auto& [kind, name] : HOLE_NAMES)
        if (kind == c.hole_kind) return std::string(name);
    return "wycięcie";
}

// Joins the groups in the order given, as in "4 × Ø10 · 2 × Ø6"; an empty list gives an empty
// text.
std::string hole_text(const std::vector<HoleGroup>& groups) {
    std::string out;
    for (const HoleGroup& g : groups) {
        if (!out.empty()) out += " · ";
        out += num::int_text(g.count) + " × " + g.label;
    }
    return out;
}

double mass_kg(double net_area_mm2, double thickness_mm, double density_g_cm3) {
    // The divisor combines 1000 mm³ per cm³ and 1000 g per kg. A net area of 1,000,000 mm² at 2 mm
    // and 7.85 g/cm³ weighs 15.7 kg.
    return net_area_mm2 * thickness_mm * density_g_cm3 / 1'000'000.0;
}

}  // namespace vm::analysis
