// Object coordinate systems of DXF entities (the arbitrary-axis algorithm)
// and the affine transforms that place block contents in the world.
//
// An entity that lies in a plane (circle, arc, lightweight polyline, text,
// hatch, ...) stores its points in the coordinate system derived from its
// extrusion direction (group 210): the plane's normal is the extrusion, the
// x axis follows from it by the arbitrary-axis rule. The mirror case
// (0, 0, -1) maps (x, y) to (-x, y) exactly, so mirrored drawings keep their
// numbers.
#pragma once

#include <cmath>

#include "fileio/dxf/tags.h"

namespace vm::dxf {

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline Vec3 operator*(double k, Vec3 a) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
// The unit vector of a; a itself when its length is 0 or not finite.
Vec3 normalized(Vec3 a);
inline bool is_finite(Vec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
inline Vec3 vec3(Vec2 p, double z = 0.0) { return {p.x, p.y, z}; }
inline Vec2 xy(Vec3 p) { return {p.x, p.y}; }

// How an entity's plane lies, from its extrusion: x and y within 1e-9 of 0
// is the world plane (Normal, z > 0) or its mirror (Mirror, z < 0); any other
// direction is a tilted plane.
enum class OcsKind { Normal, Mirror, Other };
OcsKind ocs_kind(Vec3 extrusion);

// The object coordinate system of an extrusion direction. A zero or
// non-finite extrusion counts as (0, 0, 1).
class Ocs {
public:
    explicit Ocs(Vec3 extrusion = Z_AXIS);

    Vec3 ux{1.0, 0.0, 0.0}, uy{0.0, 1.0, 0.0}, uz{0.0, 0.0, 1.0};  // the axes in world coordinates

    // Whether the system is the world's (points need no conversion).
    bool is_world() const { return world_; }
    Vec3 to_wcs(Vec3 p) const;
    Vec3 from_wcs(Vec3 p) const;
    // A point of the plane at the given elevation (the OCS z).
    Vec3 to_wcs(Vec2 p, double elevation) const { return to_wcs(Vec3{p.x, p.y, elevation}); }
    // A direction given by an angle in the plane (degrees), in world coordinates.
    Vec3 direction(double angle_deg) const;

private:
    bool world_ = true;
};

// p' = m p + t: a linear part (rows m[0..2]) and a translation.
struct Affine {
    double m[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    Vec3 t;

    static Affine identity() { return {}; }
    static Affine translation(Vec3 v);
    static Affine scaling(Vec3 s);
    // Rotation about the z axis, degrees counter-clockwise.
    static Affine rotation_z(double deg);
    // The system whose columns are the axes x, y, z and whose origin is o.
    static Affine from_axes(Vec3 x, Vec3 y, Vec3 z, Vec3 o = {});
    static Affine ocs_to_wcs(const Ocs& ocs);

    Vec3 point(Vec3 p) const { return vector(p) + t; }
    Vec3 vector(Vec3 v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    Vec3 column(int i) const { return {m[0][i], m[1][i], m[2][i]}; }
    double determinant() const;
    bool is_identity() const;
    bool is_finite() const;
};

// a * b applies b first, then a.
Affine operator*(const Affine& a, const Affine& b);

}  // namespace vm::dxf
