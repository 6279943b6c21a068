// Placing entities by an affine transform, type by type.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/geom/num.h"
#include "core/model/colors.h"
#include "fileio/dxf/plaintext.h"
#include "fileio/dxf/virtual_impl.h"

namespace vm::dxf::detail {

// The copy lives as long as the memory resource and has no terminating zero, so it must be read by
// its length. Empty text allocates nothing.
std::string_view copy_text(std::pmr::memory_resource* mem, std::string_view s) {
    if (s.empty()) return {};
    char* p = static_cast<char*>(mem->allocate(s.size(), 1));
    std::memcpy(p, s.data(), s.size());
    return {p, s.size()};
}

namespace {

// Normals that are the world axis up to rounding become it exactly, so that
// plain 2D drawings keep the plain systems.
Vec3 snap_normal(Vec3 n) {
    // Expects a unit vector. A normal such as (1e-17, 0, 1) becomes (0, 0, 1), and one pointing
    // down becomes (0, 0, -1), so the side it faces is kept.
    if (std::abs(n.x) < 1e-12 && std::abs(n.y) < 1e-12) return {0.0, 0.0, n.z < 0.0 ? -1.0 : 1.0};
    return n;
}

// The signed area spanned by two vectors. Divided by the length of `a` it gives how far `b`
// reaches across `a`, which is how text and inserts get their height factor.
double cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
double len2(Vec2 a) { return std::hypot(a.x, a.y); }
double angle_of(Vec2 v) { return num::fmod_floor(deg(std::atan2(v.y, v.x)), 360.0); }

}  // namespace

double PlaneMap::map_angle(double d) const {
    const double r = rad(d);
    const Vec2 v = vec({std::cos(r), std::sin(r)});
    // For a similarity the rotation is simply added, which avoids rounding through sine and
    // cosine: 350 turned by 20 gives 10. This holds for mirrored placements too, since the new
    // extrusion keeps the sense of rotation. Otherwise the image of the direction is measured:
    // doubling x alone turns 45 into about 26.57.
    if (uniform) {
        const double out = num::fmod_floor(d + angle, 360.0);
        // Reducing a tiny negative angle can round up to 360 itself, which is brought back to 0.
        return out >= 360.0 ? 0.0 : out;
    }
    return angle_of(v);
}

PlaneMap plane_map(Vec3 extrusion, const Affine& m) {
    PlaneMap pm;
    pm.from = Ocs(extrusion);
    pm.m = m;
    // Only the directions are mapped here, so the translation plays no part in the shape of the
    // plane map.
    const Vec3 x = m.vector(pm.from.ux), y = m.vector(pm.from.uy);
    const Vec3 n = cross(x, y);
    const double lx = length(x), ly = length(y), ln = length(n);
    // The area is compared with the product of the lengths, so the test depends on the angle
    // between the images and not on the drawing's scale. The negated comparisons also catch NaN.
    // With `ok` false the remaining fields are not filled in, and callers must check it before
    // using the map.
    if (!(lx > 0.0) || !(ly > 0.0) || !(ln > 1e-12 * lx * ly) || !std::isfinite(ln)) {
        pm.ok = false;
        return pm;
    }
    // Mirroring x gives x = (-1, 0, 0) and y = (0, 1, 0), whose cross product is (0, 0, -1). The x
    // axis of that system is (-1, 0, 0) again, so a = (1, 0), b = (0, 1) and the angle is 0: the
    // mirroring sits entirely in the extrusion.
    pm.extrusion = snap_normal(n * (1.0 / ln));
    pm.to = Ocs(pm.extrusion);
    pm.a = xy(pm.to.from_wcs(x));
    pm.b = xy(pm.to.from_wcs(y));
    const double tol = 1e-9 * std::max(lx, ly);
    // A similarity needs images of equal length at right angles, both within a relative 1e-9.
    // Stretching along the normal alone leaves the plane uniform.
    pm.uniform = std::abs(lx - ly) <= tol && std::abs(dot(x, y)) <= tol * std::max(lx, ly);
    // Without a similarity the square root of the area factor serves as a mean: factors 2 and 8
    // along the axes give 4.
    pm.scale = pm.uniform ? lx : std::sqrt(std::abs(pm.det()));
    // No unit vector of the plane can become longer than this: with axis images 3 and 4 long the
    // bound is 5. Dividing a tolerance by it keeps the error within the tolerance after the
    // transform.
    pm.norm = std::hypot(lx, ly);
    // The rotation of a similarity, exact for quarter turns.
    double ang = deg(std::atan2(pm.a.y, pm.a.x));
    // An arc tangent that misses 90 by rounding is put back on it, so repeated quarter turns do
    // not gather noise.
    const double q = std::round(ang / 90.0) * 90.0;
    if (std::abs(ang - q) < 1e-12) ang = q;
    pm.angle = num::fmod_floor(ang, 360.0);
    if (pm.angle >= 360.0) pm.angle = 0.0;
    return pm;
}

// The points u cos s + v sin s form the ellipse. Shifting the parameter by `t` gives two new
// semi-diameters A and B, and `t` is chosen so that they are perpendicular and A is the longer
// one. u = (1, 0) and v = (0, 2) give t = pi/2, a major axis (0, 2) and a ratio of 0.5, apart from
// rounding.
bool principal_2d(Vec2 u, Vec2 v, Principal2& out) {
    const double uu = u.x * u.x + u.y * u.y, vv = v.x * v.x + v.y * v.y, uv = u.x * v.x + u.y * v.y;
    double t = 0.5 * std::atan2(2.0 * uv, uu - vv);
    // When u and v are already perpendicular, one of them is the major axis. Choosing 0 or a
    // quarter turn directly matters most for a near circle, where both arguments of atan2 are mere
    // rounding noise and the angle would be arbitrary.
    if (std::abs(uv) <= 1e-15 * (uu + vv)) t = uu >= vv ? 0.0 : std::numbers::pi / 2.0;
    const double c = std::cos(t), s = std::sin(t);
    const Vec2 A{u.x * c + v.x * s, u.y * c + v.y * s};
    const Vec2 B{-u.x * s + v.x * c, -u.y * s + v.y * c};
    const double la = len2(A), lb = len2(B);
    // An ellipse flatter than 1e-9 counts as collapsed. `out` is left untouched then.
    if (!(la > 0.0) || !(lb > 1e-9 * la) || !std::isfinite(la)) return false;
    out.major = A;
    out.ratio = std::min(1.0, lb / la);
    out.shift = t;
    return true;
}

// The same rotation of the parameter as in principal_2d, in space. `out` is written only on
// success. Because the normal is the cross product of A and B, the parameter still runs in the
// sense from u to v.
bool ellipse_from_conjugate(Vec3 c, Vec3 u, Vec3 v, double t0, double t1, bool full, EllipseData& out) {
    const double uu = dot(u, u), vv = dot(v, v), uv = dot(u, v);
    double t = 0.5 * std::atan2(2.0 * uv, uu - vv);
    if (std::abs(uv) <= 1e-15 * (uu + vv)) t = uu >= vv ? 0.0 : std::numbers::pi / 2.0;
    const double cs = std::cos(t), sn = std::sin(t);
    const Vec3 A = u * cs + v * sn;
    const Vec3 B = u * (-sn) + v * cs;
    const double la = length(A), lb = length(B);
    if (!(la > 0.0) || !(lb > 1e-9 * la) || !std::isfinite(la) || !is_finite(c)) return false;
    const Vec3 n = cross(A, B);
    out.center = c;
    out.major_axis = A;
    out.ratio = std::min(1.0, lb / la);
    out.extrusion = snap_normal(normalized(n));
    if (full) {
        out.start_param = 0.0;
        out.end_param = 2 * std::numbers::pi;
    } else {
        // A range whose ends coincide is read as a full turn, not as an empty arc.
        double span = num::fmod_floor(t1 - t0, 2 * std::numbers::pi);
        if (span <= 0.0) span = 2 * std::numbers::pi;
        // Parameters count from the new major axis, so both ends move back by `t`. The range 0 to
        // pi with t = pi/2 becomes 3pi/2 to pi/2: the end may be smaller than the start when the
        // arc passes through 0.
        out.start_param = num::fmod_floor(t0 - t, 2 * std::numbers::pi);
        out.end_param = out.start_param + span;
        if (out.end_param > 2 * std::numbers::pi) out.end_param -= 2 * std::numbers::pi;
    }
    return true;
}

void raw_color(std::int64_t raw, int& aci, std::int32_t& true_color) {
    // The top byte of the 32-bit value selects the method and the lower 24 bits hold the colour.
    // The mask makes negative input work: -1023410175 is 0xC3000001, which is index colour 1.
    const int method = static_cast<int>((raw >> 24) & 0xFF);
    const std::int64_t low = raw & 0xFFFFFF;
    true_color = -1;
    switch (method) {
    case 0xC1: aci = 0; return;
    case 0xC2: {
        // The true colour is kept, and the nearest index colour is supplied with it for readers
        // that use only the index. 7 stands in when no match in 1 to 255 is found.
        true_color = static_cast<std::int32_t>(low);
        const auto near = colors::nearest_aci(colors::from_int(low));
        aci = near ? static_cast<int>(*near) : 7;
        if (aci < 1 || aci > 255) aci = 7;
        return;
    }
    // Only the lowest byte is the index. Index 0 is turned into 256, by layer; by block has its
    // own method above.
    case 0xC3: aci = static_cast<int>(low & 0xFF); if (aci == 0) aci = 256; return;
    default: aci = 256; return;  // by layer, none and anything unknown
    }
}

// The appearance comes from `like`, but its tags and extended data do not, so the new entity
// cannot be mistaken for one with the source's raw data. `data` is not copied and must match
// `kind`, because readers cast it accordingly.
VirtualEntity made_up(EntityType kind, const void* data, const Entity& like) {
    VirtualEntity ve;
    Entity& e = ve.entity;
    e.type = entity_type_name(kind);
    e.kind = kind;
    e.data = data;
    e.layer = like.layer;
    e.linetype = like.linetype;
    e.color = like.color;
    e.true_color = like.true_color;
    e.lineweight = like.lineweight;
    e.ltscale = like.ltscale;
    e.transparency = like.transparency;
    e.paperspace = like.paperspace;
    e.tags = {};
    e.xdata_at = 0;
    return ve;
}

}  // namespace vm::dxf::detail

namespace vm::dxf {

using namespace detail;

namespace {

using Mem = std::pmr::memory_resource*;

// The caller must know that the entity's data is a T; place_entity ensures this by its switch on
// the kind. The copy is shallow: spans inside still refer to the source's arrays, so the placing
// functions build new arrays and replace the spans instead of writing through them.
template <class T>
T* clone(Mem mem, const Entity& e) {
    return make<T>(mem, *static_cast<const T*>(e.data));
}

// Flattened bulge segments of a vertex run in its own plane; the sagitta is
// shrunk by the largest length factor so that it holds after the transform.
std::vector<Vec2> flatten_run(std::span<const Vec2> pts, std::span<const double> bulges, bool closed, double sag) {
    std::vector<Vec2> flat;
    // Returning early also keeps n - 1 below from wrapping round for an open run without points.
    if (pts.empty()) return flat;
    flat.push_back(pts[0]);
    const std::size_t n = pts.size();
    const std::size_t segs = closed ? n : n - 1;
    // bulges[i] belongs to the segment from point i to the next one; for a closed run the last
    // segment returns to point 0.
    for (std::size_t i = 0; i < segs; ++i) append_bulge(flat, pts[i], pts[(i + 1) % n], bulges[i], sag);
    // The closing segment ends on the first point again. That repeat is removed because the closed
    // flag already implies it.
    if (closed && flat.size() > 1) flat.pop_back();
    return flat;
}

bool any_bulge(std::span<const double> b) {
    return std::any_of(b.begin(), b.end(), [](double x) { return x != 0.0; });
}

bool place_lwpolyline(const Entity& src, const Affine& m, Entity& e, Mem mem, double sag) {
    auto* d = clone<LwPolylineData>(mem, src);
    const PlaneMap pm = plane_map(d->extrusion, m);
    if (!pm.ok) return false;
    std::vector<Vec2> pts;
    std::vector<double> bulges;
    for (const LwVertex& v : d->vertices) {
        pts.push_back({v.x, v.y});
        bulges.push_back(v.bulge);
    }
    const double width_k = pm.scale;
    // A bulge describes a circular arc, which uneven scaling turns into an elliptic one, so the
    // run is flattened first. Under a similarity the bulges stay as they are, sign included,
    // because the new extrusion keeps the sense of rotation.
    if (!pm.uniform && any_bulge(bulges)) {
        // A sagitta of 0.01 with a norm of 5 is flattened to 0.002 in the source plane and is at
        // most 0.01 after the transform. The lower bound avoids a division by zero.
        const std::vector<Vec2> flat = flatten_run(pts, bulges, d->closed(), sag / std::max(pm.norm, 1e-300));
        auto vs = array<LwVertex>(mem, flat.size());
        for (std::size_t i = 0; i < flat.size(); ++i) {
            const Vec2 p = pm.point2(flat[i], d->elevation);
            vs[i] = LwVertex{p.x, p.y, 0.0, 0.0, 0.0};
        }
        d->vertices = vs;
        d->const_width = 0.0;
    } else {
        auto vs = array<LwVertex>(mem, d->vertices.size());
        for (std::size_t i = 0; i < vs.size(); ++i) {
            const LwVertex& v = d->vertices[i];
            const Vec2 p = pm.point2({v.x, v.y}, d->elevation);
            vs[i] = LwVertex{p.x, p.y, v.start_width * width_k, v.end_width * width_k, v.bulge};
        }
        d->vertices = vs;
        d->const_width *= width_k;
    }
    // The image plane is parallel to the new system's xy plane, so one point gives the height of
    // them all. This must follow the vertex loops, which still read the old elevation.
    d->elevation = pm.point(Vec3{0.0, 0.0, d->elevation}).z;
    d->extrusion = pm.extrusion;
    e.data = d;
    return true;
}

bool place_polyline(const Entity& src, const Affine& m, Entity& e, Mem mem, double sag) {
    auto* d = clone<PolylineData>(mem, src);
    // The other kinds keep their vertices as world points, so they need no plane map and cannot
    // fail on a collapsed plane.
    if (d->kind != PolylineKind::Polyline2d) {
        auto vs = array<PolyVertex>(mem, d->vertices.size());
        for (std::size_t i = 0; i < vs.size(); ++i) {
            vs[i] = d->vertices[i];
            // Such a record lists the vertices of a face by index. Its location is no point of the
            // shape and stays unchanged.
            const bool face_record = (vs[i].flags & 128) && !(vs[i].flags & 64);
            if (!face_record) vs[i].location = m.point(vs[i].location);
        }
        d->vertices = vs;
        e.data = d;
        return true;
    }
    const PlaneMap pm = plane_map(d->extrusion, m);
    if (!pm.ok) return false;
    const double elev = d->elevation.z;
    std::vector<Vec2> pts;
    std::vector<double> bulges;
    for (const PolyVertex& v : d->vertices) {
        pts.push_back({v.location.x, v.location.y});
        bulges.push_back(v.bulge);
    }
    const bool fitted = (d->flags & 6) != 0;
    // A fitted run is not flattened: its vertices are kept one for one together with their flags.
    // Where its bulges could no longer be circular arcs they are set to 0, leaving straight
    // segments between the fitted points.
    if (!pm.uniform && any_bulge(bulges) && !fitted) {
        const std::vector<Vec2> flat = flatten_run(pts, bulges, d->closed(), sag / std::max(pm.norm, 1e-300));
        auto vs = array<PolyVertex>(mem, flat.size());
        for (std::size_t i = 0; i < flat.size(); ++i) {
            const Vec2 p = pm.point2(flat[i], elev);
            vs[i].location = Vec3{p.x, p.y, 0.0};
        }
        d->vertices = vs;
    } else {
        auto vs = array<PolyVertex>(mem, d->vertices.size());
        for (std::size_t i = 0; i < vs.size(); ++i) {
            // The whole vertex is copied first so that its flags and other values survive; only
            // what depends on the placement is replaced.
            vs[i] = d->vertices[i];
            const Vec2 p = pm.point2(pts[i], elev);
            vs[i].location = Vec3{p.x, p.y, 0.0};
            vs[i].start_width *= pm.scale;
            vs[i].end_width *= pm.scale;
            if (fitted && !pm.uniform) vs[i].bulge = 0.0;
        }
        d->vertices = vs;
    }
    d->default_start_width *= pm.scale;
    d->default_end_width *= pm.scale;
    d->elevation = Vec3{0.0, 0.0, pm.point(Vec3{0.0, 0.0, elev}).z};
    d->extrusion = pm.extrusion;
    e.data = d;
    return true;
}

// A circle's centre is stored in its object system, so it goes through the plane map. Under a
// similarity it stays a circle or an arc; otherwise it becomes an ellipse, and then the kind of
// the entity changes too.
bool place_circle(const Entity& src, const Affine& m, Entity& e, Mem mem) {
    const auto& c = *static_cast<const CircleData*>(src.data);
    const PlaneMap pm = plane_map(c.extrusion, m);
    if (!pm.ok) return false;
    const bool arc = src.kind == EntityType::Arc;
    if (pm.uniform) {
        auto* d = make<CircleData>(mem, c);
        d->center = pm.point(c.center);
        d->radius = std::abs(c.radius) * pm.scale;
        d->extrusion = pm.extrusion;
        if (arc) {
            // Both ends turn by the same angle and the arc still runs counterclockwise, so they
            // need no swapping even when mirrored.
            d->start_angle = pm.map_angle(c.start_angle);
            d->end_angle = pm.map_angle(c.end_angle);
        }
        e.data = d;
        return true;
    }
    // Non-uniform scaling turns a circle into an ellipse.
    const double r = std::abs(c.radius);
    auto* d = make<EllipseData>(mem);
    // Unlike a circle, an ellipse stores its centre as a world point.
    const Vec3 centre = m.point(pm.from.to_wcs(c.center));
    const double t0 = arc ? rad(c.start_angle) : 0.0;
    const double t1 = arc ? rad(c.end_angle) : 2.0 * std::numbers::pi;
    const double sweep = arc ? num::fmod_floor(c.end_angle - c.start_angle, 360.0) : 0.0;
    // An arc whose ends coincide or lie a full turn apart is taken as the whole ellipse. An arc
    // from 350 to 10 has a sweep of 20 and stays partial.
    const bool full = !arc || sweep < 1e-10 || sweep > 360.0 - 1e-10;
    // The images of two perpendicular radii are conjugate semi-diameters, and the angle on the
    // circle is the ellipse's parameter unchanged. Radius 1 with x doubled gives a major axis of
    // length 2 and a ratio of 0.5.
    if (!ellipse_from_conjugate(centre, m.vector(pm.from.ux) * r, m.vector(pm.from.uy) * r, t0, t1, full, *d))
        return false;
    e.data = d;
    // Kind and type name must change together with the data, since readers cast the data by the
    // kind.
    e.kind = EntityType::Ellipse;
    e.type = "ELLIPSE";
    return true;
}

bool place_ellipse(const Entity& src, const Affine& m, Entity& e, Mem mem) {
    const auto& el = *static_cast<const EllipseData*>(src.data);
    Vec3 n = normalized(el.extrusion);
    if (!(length(n) > 0.0)) n = Z_AXIS;
    // Only the major axis is stored; the minor one follows from the normal and the ratio. The two
    // are conjugate after the transform as well, but in general no longer perpendicular, so the
    // axes are worked out anew.
    const Vec3 minor = cross(n, el.major_axis) * el.ratio;
    const double span = el.end_param - el.start_param;
    const bool full = std::abs(span) < 1e-12 || std::abs(std::abs(span) - 2.0 * std::numbers::pi) < 1e-9;
    auto* d = make<EllipseData>(mem, el);
    if (!ellipse_from_conjugate(m.point(el.center), m.vector(el.major_axis), m.vector(minor), el.start_param,
                                el.end_param, full, *d))
        return false;
    e.data = d;
    return true;
}

bool place_spline(const Entity& src, const Affine& m, Entity& e, Mem mem) {
    auto* d = clone<SplineData>(mem, src);
    auto cps = array<Vec3>(mem, d->control_points.size());
    // Moving the control points by an affine map moves the curve exactly, so the knots and weights
    // copied with the data stay valid.
    for (std::size_t i = 0; i < cps.size(); ++i) cps[i] = m.point(d->control_points[i]);
    auto fps = array<Vec3>(mem, d->fit_points.size());
    for (std::size_t i = 0; i < fps.size(); ++i) fps[i] = m.point(d->fit_points[i]);
    d->control_points = cps;
    d->fit_points = fps;
    d->start_tangent = m.vector(d->start_tangent);
    d->end_tangent = m.vector(d->end_tangent);
    if (length(d->normal) > 0.0) {
        const PlaneMap pm = plane_map(d->normal, m);
        // If the plane collapses the old normal remains; the points are placed all the same.
        if (pm.ok) d->normal = pm.extrusion;
    }
    e.data = d;
    return true;
}

// Angles of an elliptic edge (geometric, degrees) from parameters of an
// ellipse with the ratio; the span keeps its length.
void edge_angles(double t0, double t1, bool full, double ratio, double& g0, double& g1) {
    // Converts a parameter into the angle seen from the centre: with a ratio of 0.5 a parameter of
    // 45 degrees lies at about 26.57.
    auto geo = [&](double t) { return num::fmod_floor(deg(std::atan2(ratio * std::sin(t), std::cos(t))), 360.0); };
    g0 = geo(t0);
    if (full) {
        g1 = g0 + 360.0;
        return;
    }
    // The end is always above the start and may pass 360: 350 and 20 come out as 350 and 380.
    // Equal ends give a full turn.
    double span = num::fmod_floor(geo(t1) - g0, 360.0);
    if (span <= 0.0) span = 360.0;
    g1 = g0 + span;
}

bool place_edge(const HatchEdge& src, const PlaneMap& pm, double elev, HatchEdge& q) {
    q = src;
    switch (src.kind) {
    case EdgeKind::Line:
        q.start = pm.point2(src.start, elev);
        q.end = pm.point2(src.end, elev);
        return true;
    case EdgeKind::Arc: {
        q.center = pm.point2(src.center, elev);
        if (pm.uniform) {
            q.radius = src.radius * pm.scale;
            // A clockwise edge stores the negative of the true direction, so the rotation is
            // subtracted. A stored 30 means -30; turned by 90 it points to 60 and is stored as
            // -60.
            const double s = src.ccw ? 1.0 : -1.0;
            // Clockwise edges keep negated angles.
            q.start_angle = src.start_angle + s * pm.angle;
            q.end_angle = src.end_angle + s * pm.angle;
            return true;
        }
        // Clockwise ranges are turned into counterclockwise ones by negating and swapping the
        // ends: 10 to 50 becomes -50 to -10. The last two assignments undo this with the new
        // angles.
        const double a0 = src.ccw ? src.start_angle : -src.end_angle;
        const double a1 = src.ccw ? src.end_angle : -src.start_angle;
        const double r = std::abs(src.radius);
        Principal2 p;
        if (!principal_2d(pm.vec({r, 0.0}), pm.vec({0.0, r}), p)) return false;
        const double sweep = num::fmod_floor(a1 - a0, 360.0);
        const bool full = sweep < 1e-10 || sweep > 360.0 - 1e-10;
        double g0 = 0.0, g1 = 0.0;
        edge_angles(rad(a0) - p.shift, rad(a1) - p.shift, full, p.ratio, g0, g1);
        // An ellipse edge reuses the fields: `end` holds the major semi-axis relative to the
        // centre and `radius` the ratio. The ellipse case below reads them the same way.
        q.kind = EdgeKind::Ellipse;
        q.end = p.major;
        q.radius = p.ratio;
        q.start_angle = src.ccw ? g0 : -g1;
        q.end_angle = src.ccw ? g1 : -g0;
        return true;
    }
    case EdgeKind::Ellipse: {
        q.center = pm.point2(src.center, elev);
        const double a0 = src.ccw ? src.start_angle : -src.end_angle;
        const double a1 = src.ccw ? src.end_angle : -src.start_angle;
        const double k = src.radius;
        // The reverse of the conversion in edge_angles: with a ratio of 0.5 an angle of about
        // 26.57 gives the parameter 45 degrees. The result lies within one turn, so a full edge
        // has to be recognised from the stored angles, as is done next.
        auto param = [&](double d) { return std::atan2(std::sin(rad(d)), k * std::cos(rad(d))); };
        const double sweep = num::fmod_floor(a1 - a0, 360.0);
        const bool full = sweep < 1e-10 || sweep > 360.0 - 1e-10;
        const Vec2 u = src.end;
        // The minor semi-axis: the major one turned a quarter counterclockwise and shortened by
        // the ratio.
        const Vec2 v{-u.y * k, u.x * k};
        Principal2 p;
        if (!principal_2d(pm.vec(u), pm.vec(v), p)) return false;
        double g0 = 0.0, g1 = 0.0;
        edge_angles(param(a0) - p.shift, param(a1) - p.shift, full, p.ratio, g0, g1);
        q.end = p.major;
        q.radius = p.ratio;
        q.start_angle = src.ccw ? g0 : -g1;
        q.end_angle = src.ccw ? g1 : -g0;
        return true;
    }
    case EdgeKind::Spline:
        return true;  // points are placed by the caller (they need storage)
    }
    return false;
}

bool place_hatch(const Entity& src, const Affine& m, Entity& e, Mem mem, double sag) {
    auto* d = clone<HatchData>(mem, src);
    const PlaneMap pm = plane_map(d->extrusion, m);
    if (!pm.ok) return false;
    const double elev = d->elevation;
    auto paths = array<HatchPath>(mem, d->paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const HatchPath& p = d->paths[i];
        HatchPath& q = paths[i];
        q = p;
        if (p.is_polyline()) {
            std::vector<Vec2> pts;
            std::vector<double> bulges;
            for (const HatchVertex& v : p.vertices) {
                pts.push_back({v.x, v.y});
                // Without the bulge flag any stored bulge is ignored, so it cannot trigger the
                // flattening.
                bulges.push_back(p.has_bulge ? v.bulge : 0.0);
            }
            if (!pm.uniform && any_bulge(bulges)) {
                // A boundary path encloses an area, so it is flattened as closed whatever its own
                // flag says.
                const std::vector<Vec2> flat = flatten_run(pts, bulges, true, sag / std::max(pm.norm, 1e-300));
                auto vs = array<HatchVertex>(mem, flat.size());
                for (std::size_t k = 0; k < flat.size(); ++k) {
                    const Vec2 w = pm.point2(flat[k], elev);
                    vs[k] = HatchVertex{w.x, w.y, 0.0};
                }
                q.vertices = vs;
                q.has_bulge = false;
                q.closed = true;
            } else {
                auto vs = array<HatchVertex>(mem, pts.size());
                for (std::size_t k = 0; k < pts.size(); ++k) {
                    const Vec2 w = pm.point2(pts[k], elev);
                    vs[k] = HatchVertex{w.x, w.y, bulges[k]};
                }
                q.vertices = vs;
            }
            continue;
        }
        auto edges = array<HatchEdge>(mem, p.edges.size());
        for (std::size_t k = 0; k < edges.size(); ++k) {
            const HatchEdge& se = p.edges[k];
            // One edge that cannot be placed rejects the whole hatch, since a boundary with a gap
            // would no longer enclose the area.
            if (!place_edge(se, pm, elev, edges[k])) return false;
            if (se.kind == EdgeKind::Spline) {
                auto cps = array<Vec2>(mem, se.control_points.size());
                for (std::size_t j = 0; j < cps.size(); ++j) cps[j] = pm.point2(se.control_points[j], elev);
                auto fps = array<Vec2>(mem, se.fit_points.size());
                for (std::size_t j = 0; j < fps.size(); ++j) fps[j] = pm.point2(se.fit_points[j], elev);
                edges[k].control_points = cps;
                edges[k].fit_points = fps;
                edges[k].start_tangent = pm.vec(se.start_tangent);
                edges[k].end_tangent = pm.vec(se.end_tangent);
            }
        }
        q.edges = edges;
    }
    d->paths = paths;
    auto lines = array<PatternLine>(mem, d->pattern.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const PatternLine& l = d->pattern[i];
        const Vec2 dir = pm.vec({std::cos(rad(l.angle)), std::sin(rad(l.angle))});
        // Dashes stretch by the factor along their own line, not by the mean scale: with x
        // doubled, dashes of a horizontal line double and those of a vertical one keep their
        // length.
        const double k = len2(dir);
        lines[i].angle = pm.map_angle(l.angle);
        lines[i].base = pm.point2(l.base, elev);
        lines[i].offset = pm.vec(l.offset);
        auto dashes = array<double>(mem, l.dashes.size());
        for (std::size_t j = 0; j < dashes.size(); ++j) dashes[j] = l.dashes[j] * k;
        lines[i].dashes = dashes;
    }
    d->pattern = lines;
    auto seeds = array<Vec2>(mem, d->seeds.size());
    for (std::size_t i = 0; i < seeds.size(); ++i) seeds[i] = pm.point2(d->seeds[i], elev);
    d->seeds = seeds;
    d->pattern_angle = pm.map_angle(d->pattern_angle);
    d->pattern_scale *= pm.scale;
    d->elevation = pm.point(Vec3{0.0, 0.0, elev}).z;
    d->extrusion = pm.extrusion;
    e.data = d;
    return true;
}

bool place_solid(const Entity& src, const Affine& m, Entity& e, Mem mem) {
    auto* d = clone<SolidData>(mem, src);
    // The corners of a 3D face are world points, while solids and traces store theirs in the
    // object system of the extrusion.
    if (src.kind == EntityType::Face3d) {
        for (Vec3& c : d->corners) c = m.point(c);
    } else {
        const PlaneMap pm = plane_map(d->extrusion, m);
        if (!pm.ok) return false;
        for (Vec3& c : d->corners) c = pm.point(c);
        d->extrusion = pm.extrusion;
    }
    e.data = d;
    return true;
}

bool place_text(const Entity& src, const Affine& m, Entity& e, Mem mem) {
    auto* d = clone<TextData>(mem, src);
    const PlaneMap pm = plane_map(d->extrusion, m);
    if (!pm.ok) return false;
    const double r = rad(d->rotation);
    const Vec2 dir{std::cos(r), std::sin(r)}, perp{-std::sin(r), std::cos(r)};
    const double ob = std::tan(rad(d->oblique));
    // The direction of the letters' upright strokes: the perpendicular of the base line, leaned
    // along it by the oblique angle.
    const Vec2 up{perp.x + ob * dir.x, perp.y + ob * dir.y};
    const Vec2 dx = pm.vec(dir), dy = pm.vec(perp), du = pm.vec(up);
    const double lx = len2(dx);
    if (!(lx > 0.0)) return false;
    const double hs = std::abs(cross2(dx, dy)) / lx;  // height factor: across the base line
    if (!(hs > 0.0)) return false;
    d->insert = pm.point(d->insert);
    d->align = pm.point(d->align);
    d->rotation = pm.uniform ? pm.map_angle(d->rotation) : angle_of(dx);
    d->height *= hs;
    // The width is a factor relative to the height, so the growth of the height is divided out.
    // Doubling x for horizontal text gives lx = 2 and hs = 1: the height stays and the width
    // factor doubles.
    d->width *= lx / hs;
    // The new slant is the lean of the mapped stroke along the base line against its reach across
    // it. Shearing x by y turns upright horizontal text into text with an oblique of 45. A
    // similarity keeps the angle.
    if (!pm.uniform) d->oblique = deg(std::atan2((du.x * dx.x + du.y * dx.y) / lx, hs));
    d->extrusion = pm.extrusion;
    e.data = d;
    return true;
}

// Works with world vectors, as MTEXT stores its insertion point and direction in world
// coordinates. The shear of an uneven placement is dropped: only the base line, the height across
// it and the normal are kept.
bool place_mtext(const Entity& src, const Affine& m, Entity& e, Mem mem) {
    auto* d = clone<MTextData>(mem, src);
    Vec3 n = normalized(d->extrusion);
    if (!(length(n) > 0.0)) n = Z_AXIS;
    const Vec3 x = mtext_direction(*d);
    const Vec3 y = cross(n, x);
    const Vec3 xw = m.vector(x), yw = m.vector(y);
    const double lx = length(xw);
    const Vec3 nn = cross(xw, yw);
    if (!(lx > 0.0) || !(length(nn) > 1e-12 * lx * length(yw))) return false;
    const double hs = length(nn) / lx;
    d->insert = m.point(d->insert);
    d->direction = xw * (1.0 / lx);
    d->has_direction = true;
    d->extrusion = snap_normal(normalized(nn));
    d->height *= hs;
    // Here the width is a length along the base line, not a factor as in TEXT, so it takes the
    // full stretch.
    d->width *= lx;
    d->defined_height *= hs;
    // The direction and the extrusion must already be the new ones, so that the rotation agrees
    // with the direction for readers that use either.
    const Vec3 in_plane = Ocs(d->extrusion).from_wcs(d->direction);
    d->rotation = num::fmod_floor(deg(std::atan2(in_plane.y, in_plane.x)), 360.0);
    e.data = d;
    return true;
}

bool place_insert(const Entity& src, const Affine& m, Entity& e, Mem mem) {
    // Only an approximate description (exact without shear): the explosion
    // of a virtual INSERT works from its source and placement.
    auto* d = clone<InsertData>(mem, src);
    const PlaneMap pm = plane_map(d->extrusion, m);
    if (!pm.ok) return false;
    const double r = rad(d->rotation);
    const Vec2 dx = pm.vec({std::cos(r), std::sin(r)}), dy = pm.vec({-std::sin(r), std::cos(r)});
    const double lx = len2(dx);
    d->insert = pm.point(d->insert);
    d->rotation = pm.uniform ? pm.map_angle(d->rotation) : angle_of(dx);
    d->scale.x *= lx;
    d->scale.y *= lx > 0.0 ? std::abs(cross2(dx, dy)) / lx : 0.0;
    // Negative when the extrusion has turned over. A mirrored x gives the extrusion (0, 0, -1) and
    // a z factor of -1 while x and y stay positive, and together these reproduce the mirroring.
    const double zf = dot(m.vector(pm.from.uz), pm.to.uz);
    d->scale.z *= zf;
    // Columns advance along the rotated x direction and rows along the y direction, so each
    // spacing takes the stretch of its own axis.
    d->column_spacing *= lx;
    d->row_spacing *= len2(dy);
    d->extrusion = pm.extrusion;
    e.data = d;
    return true;
}

bool place_dimension(const Entity& src, const Affine& m, Entity& e, Mem mem) {
    auto* d = clone<DimensionData>(mem, src);
    const PlaneMap pm = plane_map(d->extrusion, m);
    if (!pm.ok) return false;
    d->defpoint = m.point(d->defpoint);
    d->defpoint2 = m.point(d->defpoint2);
    d->defpoint3 = m.point(d->defpoint3);
    d->defpoint4 = m.point(d->defpoint4);
    // The text position and the block insertion point are held in the object system, unlike the
    // world definition points above.
    d->text_mid = pm.point(d->text_mid);
    d->insert = pm.point(d->insert);
    // For an arc dimension this point is a world point; for the other dimensions it belongs to the
    // object system.
    if (src.kind == EntityType::ArcDimension) {
        d->defpoint5 = m.point(d->defpoint5);
        d->leader1 = m.point(d->leader1);
        d->leader2 = m.point(d->leader2);
    } else {
        d->defpoint5 = pm.point(d->defpoint5);
    }
    d->angle = pm.map_angle(d->angle);
    d->text_rotation = pm.map_angle(d->text_rotation);
    d->horizontal_direction = pm.map_angle(d->horizontal_direction);
    d->extrusion = pm.extrusion;
    e.data = d;
    return true;
}

bool place_leader(const Entity& src, const Affine& m, Entity& e, Mem mem) {
    auto* d = clone<LeaderData>(mem, src);
    const PlaneMap pm = plane_map(d->extrusion, m);
    if (!pm.ok) return false;
    auto vs = array<Vec3>(mem, d->vertices.size());
    for (std::size_t i = 0; i < vs.size(); ++i) vs[i] = m.point(d->vertices[i]);
    d->vertices = vs;
    // Only the direction matters here, so its length is restored to one. The offsets below are
    // true distances and keep the stretch, but as vectors they ignore the translation.
    d->horizontal_direction = normalized(m.vector(d->horizontal_direction));
    d->block_offset = m.vector(d->block_offset);
    d->annotation_offset = m.vector(d->annotation_offset);
    d->text_height *= pm.scale;
    d->text_width *= pm.scale;
    d->extrusion = pm.extrusion;
    e.data = d;
    return true;
}

bool place_mleader(const Entity& src, const Affine& m, Entity& e, Mem mem) {
    auto* d = clone<MultiLeaderData>(mem, src);
    const PlaneMap pm = plane_map(d->text_normal, m);
    if (!pm.ok) return false;
    // One factor serves for all sizes. Under uneven scaling it is the square root of the area
    // factor, so sizes are then only a mean while the points are exact.
    const double s = pm.scale;
    d->base_point = m.point(d->base_point);
    d->text_location = m.point(d->text_location);
    d->block_position = m.point(d->block_position);
    d->plane_origin = m.point(d->plane_origin);
    d->text_direction = normalized(m.vector(d->text_direction));
    d->plane_x = normalized(m.vector(d->plane_x));
    d->plane_y = normalized(m.vector(d->plane_y));
    d->text_normal = pm.extrusion;
    // The block may lie in a plane of its own. If that collapses, its old normal is kept and the
    // multileader is still placed.
    const PlaneMap bm = plane_map(d->block_normal, m);
    if (bm.ok) d->block_normal = bm.extrusion;
    d->context_scale *= s;
    d->scale *= s;
    d->text_height *= s;
    d->context_arrow_size *= s;
    d->arrow_size *= s;
    d->landing_gap *= s;
    d->dogleg_length *= s;
    d->text_width *= s;
    d->block_scale = d->block_scale * s;
    d->context_block_scale = d->context_block_scale * s;
    // The plane map's angle is in degrees, whereas these rotations are in radians.
    d->text_rotation += rad(pm.angle);
    d->block_rotation += rad(pm.angle);
    d->context_block_rotation += rad(pm.angle);
    // Leaders, their lines and the vertices are spans within spans, so each level gets a new
    // array; otherwise the source's points would be overwritten.
    auto leaders = array<MLeaderLeader>(mem, d->leaders.size());
    for (std::size_t i = 0; i < leaders.size(); ++i) {
        leaders[i] = d->leaders[i];
        leaders[i].last_point = m.point(leaders[i].last_point);
        leaders[i].dogleg_vector = normalized(m.vector(leaders[i].dogleg_vector));
        leaders[i].dogleg_length *= s;
        auto lines = array<MLeaderLine>(mem, leaders[i].lines.size());
        for (std::size_t j = 0; j < lines.size(); ++j) {
            lines[j] = leaders[i].lines[j];
            auto vs = array<Vec3>(mem, lines[j].vertices.size());
            for (std::size_t k = 0; k < vs.size(); ++k) vs[k] = m.point(lines[j].vertices[k]);
            lines[j].vertices = vs;
        }
        leaders[i].lines = lines;
    }
    d->leaders = leaders;
    e.data = d;
    return true;
}

}  // namespace

// Starts as a copy of the source and replaces its data by a placed copy in `mem`. `out` points to
// `src`, which must outlive it. On false the data in `out` is still unplaced and must not be used.
// The sagitta matters only for polylines and hatches.
bool place_entity(const Entity& src, const Affine& m, VirtualEntity& out, std::pmr::memory_resource* mem,
                  double sag) {
    out.entity = src;
    out.entity.children = {};
    out.source = &src;
    out.placement = m;
    out.attrib = false;
    Entity& e = out.entity;
    // Without typed data or under the identity the result shares the source's data and nothing is
    // allocated.
    if (!src.data || m.is_identity()) return true;
    if (!m.is_finite()) return false;
    switch (src.kind) {
    case EntityType::Line: {
        auto* d = clone<LineData>(mem, src);
        d->start = m.point(d->start);
        d->end = m.point(d->end);
        const PlaneMap pm = plane_map(d->extrusion, m);
        // A line or point remains drawable even when the plane of its extrusion collapses, so the
        // old extrusion is kept instead of failing.
        if (pm.ok) d->extrusion = pm.extrusion;
        e.data = d;
        return true;
    }
    case EntityType::Point: {
        auto* d = clone<PointData>(mem, src);
        d->location = m.point(d->location);
        const PlaneMap pm = plane_map(d->extrusion, m);
        if (pm.ok) d->extrusion = pm.extrusion;
        e.data = d;
        return true;
    }
    case EntityType::Circle:
    case EntityType::Arc: return place_circle(src, m, e, mem);
    case EntityType::Ellipse: return place_ellipse(src, m, e, mem);
    case EntityType::LwPolyline: return place_lwpolyline(src, m, e, mem, sag);
    case EntityType::Polyline: return place_polyline(src, m, e, mem, sag);
    case EntityType::Spline: return place_spline(src, m, e, mem);
    case EntityType::Hatch:
    case EntityType::MPolygon: return place_hatch(src, m, e, mem, sag);
    case EntityType::Solid:
    case EntityType::Trace:
    case EntityType::Face3d: return place_solid(src, m, e, mem);
    case EntityType::Text:
    case EntityType::Attrib:
    case EntityType::AttDef: return place_text(src, m, e, mem);
    case EntityType::MText: return place_mtext(src, m, e, mem);
    case EntityType::Insert: return place_insert(src, m, e, mem);
    case EntityType::Dimension:
    case EntityType::ArcDimension: return place_dimension(src, m, e, mem);
    case EntityType::Leader: return place_leader(src, m, e, mem);
    case EntityType::MultiLeader: return place_mleader(src, m, e, mem);
    case EntityType::Tolerance: {
        auto* d = clone<ToleranceData>(mem, src);
        const PlaneMap pm = plane_map(d->extrusion, m);
        if (!pm.ok) return false;
        d->insert = m.point(d->insert);
        // Left unnormalised; tolerance_parts takes only the direction from it.
        d->direction = m.vector(d->direction);
        d->extrusion = pm.extrusion;
        e.data = d;
        return true;
    }
    case EntityType::Image:
    case EntityType::Wipeout: {
        auto* d = clone<ImageData>(mem, src);
        d->insert = m.point(d->insert);
        // These vectors span the image and carry its size, so mapping them describes any scaling
        // or shear exactly. A ray below needs only a direction and is brought back to unit length.
        d->u = m.vector(d->u);
        d->v = m.vector(d->v);
        e.data = d;
        return true;
    }
    case EntityType::Ray:
    case EntityType::XLine: {
        auto* d = clone<RayData>(mem, src);
        d->start = m.point(d->start);
        d->direction = normalized(m.vector(d->direction));
        e.data = d;
        return true;
    }
    default: return true;  // no typed data to place; readers skip it by its type
    }
}

}  // namespace vm::dxf
