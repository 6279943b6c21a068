// What one entity gives the contour build: whether it is cut geometry, its
// closed path, its ends and vertices, and the regions and shape kinds made
// from closed paths and laser text.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "core/analysis/contours.h"
#include "core/geom/geom.h"
#include "core/model/linetypes.h"

namespace vm::analysis {

// Laser text counts whatever its line type, while the drawn kinds count only when
// linetypes::is_axis says no. The final return catches a value that no case names.
bool is_geo(const Entity& e) {
    switch (e.kind()) {
        case Kind::LaserText:
            return true;
        case Kind::Text:
        case Kind::Dimension:
        case Kind::PointEnt:
        case Kind::Hatch:
        case Kind::Entity:
            return false;
        case Kind::Line:
        case Kind::Circle:
        case Kind::Arc:
        case Kind::Ellipse:
        case Kind::Polyline:
            return !linetypes::is_axis(e);
    }
    return false;
}

namespace {

const Path* first_path(const Entity& e) {
    const PathsPtr& paths = e.paths();
    return paths && !paths->empty() ? &paths->front() : nullptr;
}

}  // namespace

// Null means the entity does not close by itself. Otherwise the result points into the entity's
// own paths, so it must not outlive them.
const Path* closed_path(const Entity& e) {
    if (e.kind() == Kind::Circle) return first_path(e);
    if (e.kind() == Kind::Ellipse) return static_cast<const Ellipse&>(e).is_full() ? first_path(e) : nullptr;
    if (e.kind() != Kind::Polyline) return nullptr;
    const auto& p = static_cast<const Polyline&>(e);
    if (p.vertices.size() < 3) return nullptr;
    const Vertex& a = p.vertices.front();
    const Vertex& b = p.vertices.back();
    // A polyline without the closed flag still counts when its last vertex comes back to within
    // JOIN_TOL of its first.
    if (p.closed || geom::dist({a.x, a.y}, {b.x, b.y}) <= JOIN_TOL) return first_path(e);
    return nullptr;
}

// An empty result means there is nothing to join. A closed polyline still reports its first and
// last vertex, so if it yields no direct contour, contours_of routes it as open.
std::vector<Pt> ends(const Entity& e) {
    if (e.kind() == Kind::Line) {
        const auto& l = static_cast<const Line&>(e);
        return {l.p1, l.p2};
    }
    if (e.kind() == Kind::Arc) {
        const auto& a = static_cast<const Arc&>(e);
        return {a.point_at_angle(a.start), a.point_at_angle(a.end)};
    }
    if (e.kind() == Kind::Polyline) {
        const auto& p = static_cast<const Polyline&>(e);
        if (p.vertices.empty()) return {};
        return {{p.vertices.front().x, p.vertices.front().y}, {p.vertices.back().x, p.vertices.back().y}};
    }
    if (e.kind() == Kind::Ellipse) {
        const auto& el = static_cast<const Ellipse&>(e);
        if (el.is_full()) return {};
        return {el.point_at(el.start), el.point_at(el.end)};
    }
    return {};
}

// A closed polyline can be joined at each vertex, not just where it starts. A full circle or
// ellipse gives no points, so nothing joins to it.
std::vector<Pt> vertices(const Entity& e) {
    if (e.kind() != Kind::Polyline) return ends(e);
    std::vector<Pt> out;
    for (const Vertex& v : static_cast<const Polyline&>(e).vertices) out.push_back({v.x, v.y});
    return out;
}

bool finite_geometry(const Entity& e) {
    if (e.kind() == Kind::Line) {
        const auto& l = static_cast<const Line&>(e);
        return geom::finite(l.p1) && geom::finite(l.p2);
    }
    if (e.kind() == Kind::Polyline)
        for (const Vertex& v : static_cast<const Polyline&>(e).vertices)
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.bulge)) return false;
    if (e.kind() == Kind::LaserText) return true;  // its rings are checked one by one (text_region)
    const PathsPtr& paths = e.paths();
    if (paths)
        for (const Path& path : *paths)
            for (const Pt& p : path)
                if (!geom::finite(p)) return false;
    // This also runs when there are no paths, and covers arc and ellipse ends worked out from
    // their angles, which contours_of uses as join points.
    for (const Pt& p : vertices(e))
        if (!geom::finite(p)) return false;
    return true;
}

// Takes over the geometry and returns its polygons, largest first. Null, empty or too small input
// gives an empty list.
std::vector<geosx::Geom> clean_polygons(geosx::Geom g) {
    std::vector<geosx::Geom> out;
    if (!g || GEOSisEmpty_r(geosx::ctx(), g.get())) return out;
    // Repair can split one geometry into several polygons, so it comes before the split and the
    // area test.
    g = geosx::repaired(std::move(g));
    for (geosx::Geom& part : geosx::polygon_parts(g.get()))
        if (geosx::area(part.get()) > MIN_AREA) out.push_back(std::move(part));
    std::stable_sort(out.begin(), out.end(), [](const geosx::Geom& a, const geosx::Geom& b) {
        return geosx::area(a.get()) > geosx::area(b.get());
    });
    return out;
}

// Returns null when no ring leaves enough area, and direct_contours then makes no contour. A bad
// ring is skipped alone, and the others still count.
geosx::Geom text_region(const LaserText& t) {
    GEOSContextHandle_t h = geosx::ctx();
    geosx::Geom acc;
    for (const Path& ring : t.contours()) {
        if (ring.size() < 4) continue;
        if (!std::all_of(ring.begin(), ring.end(), [](Pt p) { return geom::finite(p); })) continue;
        geosx::Geom g = geosx::repaired(geosx::polygon(ring));
        if (!g || GEOSisEmpty_r(h, g.get()) || geosx::area(g.get()) <= MIN_AREA) continue;
        // Even-odd: a letter's counter becomes a hole, an island in it material
        // again.
        acc = acc ? geosx::checked(GEOSSymDifference_r(h, acc.get(), g.get())) : std::move(g);
    }
    // The area is tested again because rings can cancel: two identical ones each pass the test
    // above, yet their symmetric difference is empty.
    if (!acc || geosx::area(acc.get()) <= MIN_AREA) return nullptr;
    return geosx::repaired(std::move(acc));
}

namespace {

// Positive when b lies left of the line from o to a: (0,0), (1,0), (0,1) gives 1. Zero means the
// three are in line.
double cross(Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The sides of GEOS's minimum rotated rectangle, taken from GEOS.
std::optional<std::pair<double, double>> geos_rect_sides(const GEOSGeometry* poly) {
    GEOSContextHandle_t h = geosx::ctx();
    const geosx::Geom rect = geosx::checked(GEOSMinimumRotatedRectangle_r(h, poly));
    // Input without width can give a line or a point instead of a polygon, which has no two sides
    // to measure.
    if (GEOSGeomTypeId_r(h, rect.get()) != GEOS_POLYGON || GEOSisEmpty_r(h, rect.get())) return std::nullopt;
    const Path ring = geosx::coords(GEOSGetExteriorRing_r(h, rect.get()));
    if (ring.size() < 3) return std::nullopt;
    return std::pair{geom::dist(ring[0], ring[1]), geom::dist(ring[1], ring[2])};
}

}  // namespace

// The narrowest enclosing rectangle has a side along some hull edge, so trying each edge is
// enough. An empty result makes shape_kind ask GEOS instead.
std::optional<std::pair<double, double>> min_width_rect_sides(const Path& pts) {
    if (pts.size() < 3) return std::nullopt;
    // Convex hull (monotone chain), counter-clockwise without repeated points.
    Path sorted = pts;
    std::sort(sorted.begin(), sorted.end(), [](Pt a, Pt b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.size() < 3) return std::nullopt;
    Path hull(2 * sorted.size());
    std::size_t k = 0;
    for (const Pt& p : sorted) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
        hull[k++] = p;
    }
    // The way back starts at the last point but one, as the last is already on the hull. The bound
    // t stops the popping from eating into the first chain.
    for (std::size_t i = sorted.size() - 1, t = k + 1; i-- > 0;) {
        const Pt& p = sorted[i];
        while (k >= t && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
        hull[k++] = p;
    }
    // The way back ends by adding the first point again, so it is dropped: a unit square reaches k
    // = 5 and keeps 4 corners.
    hull.resize(k - 1);
    const std::size_t n = hull.size();
    // Points all in line leave fewer than three corners. The upper limit bounds the loops below,
    // whose work grows with the square of n.
    if (n < 3 || n > 256) return std::nullopt;
    // Per hull edge: the width across it and the extent along it.
    double best_w = std::numeric_limits<double>::infinity();
    double best_l = 0.0;
    bool doubt = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Pt a = hull[i];
        const Pt b = hull[(i + 1) % n];
        const double len = geom::dist(a, b);
        if (len <= 0) return std::nullopt;
        const Pt d{(b.x - a.x) / len, (b.y - a.y) / len};
        double w = 0.0, lo = 0.0, hi = 0.0;
        for (const Pt& p : hull) {
            const Pt r = p - a;
            w = std::max(w, std::fabs(d.x * r.y - d.y * r.x));
            const double t = d.x * r.x + d.y * r.y;
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        const double l = hi - lo;
        // While best_w is still infinite the tolerance must come from w, since infinity minus
        // infinity is not a number and the first edge would never be accepted.
        const double tie = 1e-9 * std::max(w, best_w == std::numeric_limits<double>::infinity() ? w : best_w);
        if (w < best_w - tie) {
            best_w = w;
            best_l = l;
            doubt = false;
        } else if (std::fabs(w - best_w) <= tie && std::fabs(l - best_l) > 1e-9 * std::max(l, best_l)) {
            doubt = true;  // equally narrow both ways, yet a different rectangle:
                           // GEOS's order decides
        }
    }
    if (doubt || !(best_w > 0)) return std::nullopt;
    return std::pair{best_w, best_l};
}

// Compares the polygon's area with that of a circle or slot filling its narrowest rectangle. The
// sides come from the outer ring alone, but holes reduce the area, so a disc with a large hole is
// a Body.
ContourKind shape_kind(const GEOSGeometry* poly, const Entity* single) {
    if (single && single->kind() == Kind::Circle) return ContourKind::Circle;
    GEOSContextHandle_t h = geosx::ctx();
    std::optional<std::pair<double, double>> sides;
    if (GEOSGeomTypeId_r(h, poly) == GEOS_POLYGON && !GEOSisEmpty_r(h, poly))
        sides = min_width_rect_sides(geosx::coords(GEOSGetExteriorRing_r(h, poly)));
    if (!sides) sides = geos_rect_sides(poly);
    if (!sides) return ContourKind::Body;
    auto [a, b] = *sides;
    if (a > b) std::swap(a, b);
    if (a < 1e-6) return ContourKind::Body;
    const double area = geosx::area(poly);
    constexpr double pi = std::numbers::pi;
    // The tolerance is 15% of this. For a = 10 it is 21.46, allowing 3.22 either way: a circle has
    // 78.54, while a square's 100 is too far off.
    const double corner = a * a * (1 - pi / 4);  // square minus its inscribed circle
    if ((b - a) / b < 0.02 && std::fabs(area - pi * a * a / 4) < 0.15 * corner) return ContourKind::Circle;
    // A rectangle with two half-circle ends: 10 by 30 gives 200 + 78.54 = 278.54, so a plain
    // rectangle of 300 stays a Body. Shapes between the circle's 2% and the slot's 5% elongation
    // are Body too.
    const double obround = (b - a) * a + pi * a * a / 4;
    if (b > 1.05 * a && std::fabs(area - obround) < 0.15 * corner) return ContourKind::Slot;
    return ContourKind::Body;
}

}  // namespace vm::analysis
