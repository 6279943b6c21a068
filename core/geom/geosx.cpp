/*
 * Wraps GEOS calls so that results are held by owning pointers and failures to build a geometry
 * become GeosError. Each call takes its handle from ctx(), which creates the thread's context on
 * first use; that context also keeps the last error text, which the exceptions quote. Paths go in
 * through make_seq and come back through coords, while polygons and polygon_parts walk nested
 * collections down to the single polygons.
 */
#include "core/geom/geosx.h"

namespace vm::geosx {

namespace {

// userdata is the error string of the context that reported the message; each new message replaces
// the one before.
void on_message(const char* message, void* userdata) {
    if (userdata && message) *static_cast<std::string*>(userdata) = message;
}

// GEOS holds the address of error for as long as the handle lives, so a Context must stay where it
// was built. Copying is deleted for that reason, and because two copies would finish the same
// handle.
struct Context {
    GEOSContextHandle_t handle = nullptr;
    std::string error;
    Context() {
        handle = GEOS_init_r();
        GEOSContext_setErrorMessageHandler_r(handle, on_message, &error);
    }
    ~Context() {
        if (handle) GEOS_finish_r(handle);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

Context& context() {
    thread_local Context c;
    return c;
}

GEOSCoordSequence* make_seq(const Path& path, bool close) {
    // Three distinct points with close set become four coordinates; a path that already ends on
    // its first point is not extended, nor is an empty one.
    const bool add = close && !path.empty() && !(path.front() == path.back());
    const auto n = static_cast<unsigned>(path.size() + (add ? 1 : 0));
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx(), n, 2);
    if (!seq) throw GeosError("GEOS: " + last_error());
    for (unsigned i = 0; i < path.size(); ++i) GEOSCoordSeq_setXY_r(ctx(), seq, i, path[i].x, path[i].y);
    if (add) GEOSCoordSeq_setXY_r(ctx(), seq, n - 1, path.front().x, path.front().y);
    return seq;
}

}  // namespace

GEOSContextHandle_t ctx() { return context().handle; }

// Nothing here clears the text after a later success, so it tells something only right after a
// failed call.
std::string last_error() { return context().error; }

void GeomDeleter::operator()(GEOSGeometry* g) const noexcept {
    if (g) GEOSGeom_destroy_r(ctx(), g);
}

void PreparedDeleter::operator()(const GEOSPreparedGeometry* g) const noexcept {
    if (g) GEOSPreparedGeom_destroy_r(ctx(), g);
}

void TreeDeleter::operator()(GEOSSTRtree* t) const noexcept {
    if (t) GEOSSTRtree_destroy_r(ctx(), t);
}

Geom checked(GEOSGeometry* g) {
    if (!g) throw GeosError("GEOS: " + last_error());
    return Geom(g);
}

// The prepared geometry refers to g without copying it, so g has to outlive the result.
Prepared prepare(const GEOSGeometry* g) {
    const GEOSPreparedGeometry* p = GEOSPrepare_r(ctx(), g);
    if (!p) throw GeosError("GEOS: " + last_error());
    return Prepared(p);
}

Geom point(Pt p) { return checked(GEOSGeom_createPointFromXY_r(ctx(), p.x, p.y)); }

Geom linestring(const Path& path) { return checked(GEOSGeom_createLineString_r(ctx(), make_seq(path, false))); }

Geom linear_ring(const Path& path) { return checked(GEOSGeom_createLinearRing_r(ctx(), make_seq(path, true))); }

Geom polygon(const Path& shell, const Paths& holes) {
    Geom outer = linear_ring(shell);
    // The rings are held by owning pointers while they are built, so a hole that throws frees the
    // shell and the holes made before it.
    std::vector<Geom> inner;
    inner.reserve(holes.size());
    for (const Path& h : holes) inner.push_back(linear_ring(h));
    std::vector<GEOSGeometry*> raw;
    raw.reserve(inner.size());
    for (Geom& g : inner) raw.push_back(g.get());
    // The array of raw pointers is only lent for the call; the rings themselves pass to the
    // polygon.
    GEOSGeometry* poly = GEOSGeom_createPolygon_r(ctx(), outer.get(), raw.empty() ? nullptr : raw.data(),
                                                  static_cast<unsigned>(raw.size()));
    if (!poly) throw GeosError("GEOS: " + last_error());
    // The polygon now owns the rings.
    outer.release();
    for (Geom& g : inner) g.release();
    return Geom(poly);
}

Geom collection(int type, std::vector<Geom> parts) {
    std::vector<GEOSGeometry*> raw;
    raw.reserve(parts.size());
    for (Geom& g : parts) raw.push_back(g.get());
    GEOSGeometry* c = GEOSGeom_createCollection_r(ctx(), type, raw.empty() ? nullptr : raw.data(),
                                                  static_cast<unsigned>(raw.size()));
    if (!c) throw GeosError("GEOS: " + last_error());
    // The collection owns the parts from here on; without the release each would be destroyed
    // twice.
    for (Geom& g : parts) g.release();
    return Geom(c);
}

Geom empty_polygon() { return checked(GEOSGeom_createEmptyPolygon_r(ctx())); }

Path coords(const GEOSGeometry* g) {
    Path out;
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx(), g);
    // Geometries without a single coordinate sequence of their own, such as polygons, give an
    // empty path.
    if (!seq) return out;
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(ctx(), seq, &n);
    out.resize(n);
    for (unsigned i = 0; i < n; ++i) GEOSCoordSeq_getXY_r(ctx(), seq, i, &out[i].x, &out[i].y);
    return out;
}

std::vector<PolygonRings> polygons(const GEOSGeometry* g) {
    std::vector<PolygonRings> out;
    if (!g) return out;
    const int type = GEOSGeomTypeId_r(ctx(), g);
    if (type == GEOS_POLYGON) {
        if (GEOSisEmpty_r(ctx(), g)) return out;
        PolygonRings pr;
        pr.shell = coords(GEOSGetExteriorRing_r(ctx(), g));
        const int nh = GEOSGetNumInteriorRings_r(ctx(), g);
        for (int i = 0; i < nh; ++i) pr.holes.push_back(coords(GEOSGetInteriorRingN_r(ctx(), g, i)));
        out.push_back(std::move(pr));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        const int n = GEOSGetNumGeometries_r(ctx(), g);
        for (int i = 0; i < n; ++i) {
            // The part is borrowed from g and must not be destroyed here. The recursion flattens
            // collections within collections and keeps their order; points and lines in them add
            // nothing.
            auto part = polygons(GEOSGetGeometryN_r(ctx(), g, i));
            for (auto& p : part) out.push_back(std::move(p));
        }
    }
    return out;
}

std::vector<Geom> polygon_parts(const GEOSGeometry* g) {
    std::vector<Geom> out;
    if (!g) return out;
    const int type = GEOSGeomTypeId_r(ctx(), g);
    if (type == GEOS_POLYGON) {
        // Copied because a part belongs to g, while the results have to live on without it.
        if (!GEOSisEmpty_r(ctx(), g)) out.push_back(clone(g));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        const int n = GEOSGetNumGeometries_r(ctx(), g);
        for (int i = 0; i < n; ++i) {
            auto part = polygon_parts(GEOSGetGeometryN_r(ctx(), g, i));
            for (auto& p : part) out.push_back(std::move(p));
        }
    }
    return out;
}

Geom clone(const GEOSGeometry* g) { return checked(GEOSGeom_clone_r(ctx(), g)); }

Geom union_all(std::vector<Geom> polygons) {
    if (polygons.empty()) return empty_polygon();
    if (polygons.size() == 1) return repaired(std::move(polygons.front()));
    // Only gathers the polygons, without computing any overlay. Two squares apart are valid as
    // they stand and are returned so; two that overlap make the set invalid and go on to the real
    // union.
    Geom multi = collection(GEOS_MULTIPOLYGON, std::move(polygons));
    // GEOS answers 1 for valid, 0 for invalid and 2 for an error, so comparing with 1 sends an
    // error down the union path too.
    if (GEOSisValid_r(ctx(), multi.get()) == 1) return multi;
    return repaired(checked(GEOSUnaryUnion_r(ctx(), multi.get())));
}

Geom repaired(Geom g) {
    // A null geometry is handed back as it is, without an exception.
    if (!g || GEOSisValid_r(ctx(), g.get()) == 1) return g;
    return checked(GEOSBuffer_r(ctx(), g.get(), 0.0, 8));
}

Box bounds(const GEOSGeometry* g) {
    Box b;
    if (!g || GEOSisEmpty_r(ctx(), g)) return b;
    GEOSGeom_getXMin_r(ctx(), g, &b.xmin);
    GEOSGeom_getYMin_r(ctx(), g, &b.ymin);
    GEOSGeom_getXMax_r(ctx(), g, &b.xmax);
    GEOSGeom_getYMax_r(ctx(), g, &b.ymax);
    return b;
}

namespace {
Pt xy_of(const Geom& p) {
    Pt out;
    // An empty point has no coordinates to read, so the default point is returned, as for the
    // centroid of an empty geometry.
    if (GEOSisEmpty_r(ctx(), p.get())) return out;
    GEOSGeomGetX_r(ctx(), p.get(), &out.x);
    GEOSGeomGetY_r(ctx(), p.get(), &out.y);
    return out;
}
}  // namespace

Pt centroid(const GEOSGeometry* g) { return xy_of(checked(GEOSGetCentroid_r(ctx(), g))); }

Pt interior_point(const GEOSGeometry* g) { return xy_of(checked(GEOSPointOnSurface_r(ctx(), g))); }

double area(const GEOSGeometry* g) {
    double a = 0.0;
    if (g) GEOSArea_r(ctx(), g, &a);
    return a;
}

std::size_t footprint(const GEOSGeometry* g) {
    if (!g) return 0;
    constexpr std::size_t COORD = 3 * sizeof(double);
    constexpr std::size_t OBJECT = 128;  // a geometry with its sequence and envelope
    const int coords = GEOSGetNumCoordinates_r(ctx(), g);
    // A polygon with one hole and five coordinates in each ring counts 128 + 10 * 24 = 368 here,
    // and two ring objects below bring it to 624. A negative count, which GEOS gives on failure,
    // adds nothing.
    std::size_t n = OBJECT + (coords > 0 ? static_cast<std::size_t>(coords) * COORD : 0);
    const int parts = GEOSGetNumGeometries_r(ctx(), g);
    // A single polygon reports itself as its one part and is already counted as an object, so
    // parts are added only from two on.
    if (parts > 1) n += static_cast<std::size_t>(parts) * OBJECT;
    for (int i = 0; i < parts; ++i)
        if (const GEOSGeometry* p = GEOSGetGeometryN_r(ctx(), g, i); p && GEOSGeomTypeId_r(ctx(), p) == GEOS_POLYGON) {
            const int rings = GEOSGetNumInteriorRings_r(ctx(), p);
            n += static_cast<std::size_t>(rings > 0 ? rings + 1 : 1) * OBJECT;
        }
    return n;
}

std::string wkt(const GEOSGeometry* g, int decimals) {
    GEOSWKTWriter* w = GEOSWKTWriter_create_r(ctx());
    // A negative value leaves the writer's own number format; otherwise numbers are rounded to
    // that many decimals and lose their trailing zeros.
    if (decimals >= 0) {
        GEOSWKTWriter_setRoundingPrecision_r(ctx(), w, decimals);
        GEOSWKTWriter_setTrim_r(ctx(), w, 1);
    }
    char* s = GEOSWKTWriter_write_r(ctx(), w, g);
    std::string out = s ? s : "";
    // The text was allocated by GEOS and has to go back through its own free function once it is
    // copied.
    if (s) GEOSFree_r(ctx(), s);
    GEOSWKTWriter_destroy_r(ctx(), w);
    return out;
}

}  // namespace vm::geosx
