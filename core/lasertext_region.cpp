// The area of glyph rings by nesting. Font outlines come as loose closed
// rings whose direction cannot be trusted (fonts mix conventions, and the
// toolkit's path simplification drops them); what is solid follows from how
// deep a ring lies inside the others.
#include <algorithm>

#include "core/lasertext.h"

namespace vm::lasertext {

using geosx::ctx;
using geosx::Geom;

namespace {

bool box_has(const Box& b, Pt p) { return p.x >= b.xmin && p.x <= b.xmax && p.y >= b.ymin && p.y <= b.ymax; }

struct Shape {
    Geom poly;
    double area = 0.0;
    Box box;
    Geom rep;  // a point inside the polygon
    Pt rep_xy;
};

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
            s.rep_xy = geosx::interior_point(part.get());
            s.rep = geosx::point(s.rep_xy);
            s.poly = std::move(part);
            shapes.push_back(std::move(s));
        }
    }
    if (shapes.empty()) return nullptr;
    std::stable_sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) { return a.area > b.area; });

    std::vector<geosx::Prepared> prepared;
    prepared.reserve(shapes.size());
    for (const Shape& s : shapes) prepared.push_back(geosx::prepare(s.poly.get()));
    auto contains = [&](std::size_t outer, std::size_t inner) {
        return box_has(shapes[outer].box, shapes[inner].rep_xy) &&
               GEOSPreparedContains_r(ctx(), prepared[outer].get(), shapes[inner].rep.get()) == 1;
    };

    std::vector<int> depth(shapes.size(), 0);
    for (std::size_t i = 0; i < shapes.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (contains(j, i)) ++depth[i];

    std::vector<Geom> pieces;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (depth[i] % 2 != 0) continue;
        std::vector<Geom> holes;
        for (std::size_t j = i + 1; j < shapes.size(); ++j)
            if (depth[j] == depth[i] + 1 && contains(i, j)) holes.push_back(geosx::clone(shapes[j].poly.get()));
        if (holes.empty()) {
            pieces.push_back(geosx::clone(shapes[i].poly.get()));
            continue;
        }
        Geom all = geosx::collection(GEOS_GEOMETRYCOLLECTION, std::move(holes));
        Geom joined = geosx::checked(GEOSUnaryUnion_r(ctx(), all.get()));
        pieces.push_back(geosx::checked(GEOSDifference_r(ctx(), shapes[i].poly.get(), joined.get())));
    }
    if (pieces.empty()) return nullptr;
    Geom all = geosx::collection(GEOS_GEOMETRYCOLLECTION, std::move(pieces));
    Geom region = geosx::repaired(geosx::checked(GEOSUnaryUnion_r(ctx(), all.get())));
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
