// Small RAII layer over the reentrant GEOS C API.
//
// Every thread gets its own GEOS context on first use (thread_local), so the
// GUI thread, the thumbnail workers, the reads of files and the split
// loops never share one. Geometries are destroyed on the thread that made
// them: the ones kept beyond a computation (the recognised parts' outlines)
// are made on the thread that owns the document; a drawing read on a
// worker and handed over to the window's thread keeps none (laser texts
// and hatches keep their results as paths).
#pragma once

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/geom/types.h"

namespace vm::geosx {

// The calling thread's context.
GEOSContextHandle_t ctx();

// The last error GEOS reported on this thread (empty when none).
std::string last_error();

// A GEOS call failed: a platform fault, not a user error.
class GeosError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct GeomDeleter {
    void operator()(GEOSGeometry* g) const noexcept;
};
using Geom = std::unique_ptr<GEOSGeometry, GeomDeleter>;

struct PreparedDeleter {
    void operator()(const GEOSPreparedGeometry* g) const noexcept;
};
using Prepared = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;

struct TreeDeleter {
    void operator()(GEOSSTRtree* t) const noexcept;
};
using Tree = std::unique_ptr<GEOSSTRtree, TreeDeleter>;  // an STR tree of this thread's context

// Takes ownership of a GEOS result; a null result throws GeosError.
Geom checked(GEOSGeometry* g);
Prepared prepare(const GEOSGeometry* g);

Geom point(Pt p);
Geom linestring(const Path& path);
// A ring is closed by repeating its first point when the path does not.
Geom linear_ring(const Path& path);
Geom polygon(const Path& shell, const Paths& holes = {});
// Takes ownership of the parts; `type` is GEOS_MULTIPOLYGON, GEOS_GEOMETRYCOLLECTION, ...
Geom collection(int type, std::vector<Geom> parts);
Geom empty_polygon();

// Coordinates of a line string, linear ring or point.
Path coords(const GEOSGeometry* g);

// Rings of every polygon in a polygon, multi-polygon or collection.
struct PolygonRings {
    Path shell;
    Paths holes;
};
std::vector<PolygonRings> polygons(const GEOSGeometry* g);

// Deep copies of every polygon in a polygon, multi-polygon or collection
// (empty polygons left out).
std::vector<Geom> polygon_parts(const GEOSGeometry* g);

Geom clone(const GEOSGeometry* g);
// The union of polygons (taken over); a set that already forms a valid
// multi-polygon (no overlaps) is returned as that without the cost of an
// overlay. The result is repaired when invalid.
Geom union_all(std::vector<Geom> polygons);
// The geometry itself when valid, else its repair by a zero-width buffer.
Geom repaired(Geom g);
// Bounds (xmin, ymin, xmax, ymax); (0, 0, 0, 0) for an empty geometry.
Box bounds(const GEOSGeometry* g);
Pt centroid(const GEOSGeometry* g);
// A point that lies inside a non-empty area (GEOS point on surface).
Pt interior_point(const GEOSGeometry* g);

double area(const GEOSGeometry* g);
// An estimate of the memory a geometry holds: its coordinates (GEOS keeps
// three numbers each) and an object per part and ring; 0 for none.
std::size_t footprint(const GEOSGeometry* g);
std::string wkt(const GEOSGeometry* g, int decimals = -1);

}  // namespace vm::geosx
