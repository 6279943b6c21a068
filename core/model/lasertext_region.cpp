// The area of glyph rings by nesting. Font outlines come as loose closed
// rings whose direction cannot be trusted (fonts mix conventions, and the
// toolkit's path simplification drops them); what is solid follows from how
// deep a ring lies inside the others.
#include <algorithm>

#include "core/model/lasertext.h"

namespace vm::lasertext {

using geosx::ctx;
using geosx::Geom;

namespace {

bool box_has(const Box& b, Pt p) { return p.x >= b.xmin && p.x <= b.xmax && p.y >= b.ymin && p.y <= b.ymax; }

// Even-odd test of a closed ring.
bool ring_has(const Path& r, Pt p) {
    bool in = false;
    for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
        if ((r[i].y > p.y) != (r[j].y > p.y) &&
            p.x < (r[j].x - r[i].x) * (p.y - r[i].y) / (r[j].y - r[i].y) + r[i].x)
            in = !in;
    }
    return in;
}

struct Shape {
    Geom poly;
    geosx::PolygonRings rings;
    double area = 0.0;
    Box box;
    Pt rep;  // a point inside the polygon

    bool has(Pt p) const {
        if (!box_has(box, p) || !ring_has(rings.shell, p)) return false;
        for (const Path& h : rings.holes)
            if (ring_has(h, p)) return false;
        return true;
    }
};

// A solid minus the shapes that are its holes. Plain holes well inside the
// solid simply become its interior rings; anything else (holes touching the
// outline or each other, repaired shapes with holes of their own) goes
// through a real difference.
Geom solid_minus(const Shape& solid, const std::vector<const Shape*>& holes) {
    if (holes.empty()) return geosx::clone(solid.poly.get());
    bool plain = solid.rings.holes.empty();
    for (const Shape* h : holes) plain = plain && h->rings.holes.empty();
    if (plain) {
        Paths inner;
        inner.reserve(holes.size());
        for (const Shape* h : holes) inner.push_back(h->rings.shell);
        Geom direct = geosx::polygon(solid.rings.shell, inner);
        if (GEOSisValid_r(ctx(), direct.get()) == 1) return direct;
    }
    std::vector<Geom> cut;
    cut.reserve(holes.size());
    for (const Shape* h : holes) cut.push_back(geosx::clone(h->poly.get()));
    Geom all = geosx::collection(GEOS_GEOMETRYCOLLECTION, std::move(cut));
    Geom joined = geosx::checked(GEOSUnaryUnion_r(ctx(), all.get()));
    return geosx::checked(GEOSDifference_r(ctx(), solid.poly.get(), joined.get()));
}

}  // namespace

Geom region_from_rings(const Paths& rings) {
    std::vector<Shape> shapes;
    for (const Path& ring : rings) {
        if (ring.size() < 4) continue;
        Geom poly;
        try {
            poly = geosx::repaired(geosx::polygon(ring));
        } catch (const geosx::GeosError&) {
            continue;  // a ring GEOS cannot even repair (non-finite points): no area
        }
        for (Geom& part : geosx::polygon_parts(poly.get())) {
            const double a = geosx::area(part.get());
            if (!(a >= 1e-10)) continue;
            Shape s;
            s.area = a;
            s.box = geosx::bounds(part.get());
            s.rep = geosx::interior_point(part.get());
            s.rings = std::move(geosx::polygons(part.get()).front());
            s.poly = std::move(part);
            shapes.push_back(std::move(s));
        }
    }
    if (shapes.empty()) return nullptr;
    std::stable_sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) { return a.area > b.area; });

    std::vector<int> depth(shapes.size(), 0);
    for (std::size_t i = 0; i < shapes.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (shapes[j].has(shapes[i].rep)) ++depth[i];

    std::vector<Geom> pieces;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (depth[i] % 2 != 0) continue;
        std::vector<const Shape*> holes;
        for (std::size_t j = i + 1; j < shapes.size(); ++j)
            if (depth[j] == depth[i] + 1 && shapes[i].has(shapes[j].rep)) holes.push_back(&shapes[j]);
        for (Geom& part : geosx::polygon_parts(solid_minus(shapes[i], holes).get())) pieces.push_back(std::move(part));
    }
    if (pieces.empty()) return nullptr;
    Geom region = geosx::union_all(std::move(pieces));
    const int type = GEOSGeomTypeId_r(ctx(), region.get());
    if (type != GEOS_POLYGON && type != GEOS_MULTIPOLYGON) {
        // Only the polygonal parts make an area.
        std::vector<Geom> polys = geosx::polygon_parts(region.get());
        if (polys.empty()) return nullptr;
        Geom c = geosx::collection(GEOS_GEOMETRYCOLLECTION, std::move(polys));
        region = geosx::checked(GEOSUnaryUnion_r(ctx(), c.get()));
    }
    if (GEOSisEmpty_r(ctx(), region.get()) != 0) return nullptr;
    return region;
}

}  // namespace vm::lasertext
