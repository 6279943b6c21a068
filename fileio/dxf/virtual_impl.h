// Internal helpers of the virtual entities (virtual_*.cpp): storage in a
// memory resource and the map of an entity's plane under a transform.
#pragma once

#include <cmath>
#include <memory_resource>
#include <numbers>
#include <span>

#include "fileio/dxf/virtual.h"

namespace vm::dxf::detail {

template <class T>
T* make(std::pmr::memory_resource* mem, const T& value = T{}) {
    static_assert(std::is_trivially_destructible_v<T>);
    void* p = mem->allocate(sizeof(T), alignof(T));
    return ::new (p) T(value);
}

template <class T>
std::span<T> array(std::pmr::memory_resource* mem, std::size_t n) {
    static_assert(std::is_trivially_destructible_v<T>);
    if (n == 0) return {};
    T* p = static_cast<T*>(mem->allocate(sizeof(T) * n, alignof(T)));
    for (std::size_t i = 0; i < n; ++i) ::new (p + i) T{};
    return {p, n};
}

template <class T>
std::span<const T> copy(std::pmr::memory_resource* mem, std::span<const T> src) {
    auto dst = array<T>(mem, src.size());
    for (std::size_t i = 0; i < src.size(); ++i) dst[i] = src[i];
    return dst;
}

std::string_view copy_text(std::pmr::memory_resource* mem, std::string_view s);

inline double deg(double rad) { return rad * 180.0 / std::numbers::pi; }
inline double rad(double d) { return d * std::numbers::pi / 180.0; }

// How a transform maps the plane of an extrusion: the new extrusion and
// system, and the 2D linear map between the old and the new system (its
// columns a and b are the images of the old unit axes). The new extrusion is
// the normal of the image plane oriented so that the map keeps the sense of
// rotation (a mirroring placement turns (0, 0, 1) into (0, 0, -1)).
struct PlaneMap {
    Ocs from, to;
    Affine m;
    Vec3 extrusion = Z_AXIS;
    Vec2 a{1.0, 0.0}, b{0.0, 1.0};
    bool ok = true;        // the plane did not collapse
    bool uniform = true;   // a similarity in the plane
    double scale = 1.0;    // length factor of a similarity; sqrt(det) otherwise
    double angle = 0.0;    // degrees: direction of the image of the old x axis
    double norm = 1.0;     // an upper bound of the length factor

    // A point of the old system (x, y, z) in the new system.
    Vec3 point(Vec3 p) const { return to.from_wcs(m.point(from.to_wcs(p))); }
    Vec2 point2(Vec2 p, double elevation) const { return xy(point(Vec3{p.x, p.y, elevation})); }
    Vec2 vec(Vec2 v) const { return {a.x * v.x + b.x * v.y, a.y * v.x + b.y * v.y}; }
    double det() const { return a.x * b.y - a.y * b.x; }
    // The image of a direction angle (degrees) of the old system.
    double map_angle(double d) const;
};

PlaneMap plane_map(Vec3 extrusion, const Affine& m);

// A world ellipse from two conjugate semi-diameters u, v with the parameter
// range [t0, t1] (full when `full`); false when it collapses.
bool ellipse_from_conjugate(Vec3 c, Vec3 u, Vec3 v, double t0, double t1, bool full, EllipseData& out);

// The same in a plane (2D conjugate semi-diameters): the principal axes, the
// ratio and the parameter shift (new parameter = old - shift).
struct Principal2 {
    Vec2 major;
    double ratio = 1.0;
    double shift = 0.0;
};
bool principal_2d(Vec2 u, Vec2 v, Principal2& out);

// Decoding of a raw colour value of multileaders (group 91, 92, 93):
// ACI 0..256 and a true colour (-1 none).
void raw_color(std::int64_t raw, int& aci, std::int32_t& true_color);

// A made-up entity of a type with typed data.
VirtualEntity made_up(EntityType kind, const void* data, const Entity& like);

}  // namespace vm::dxf::detail
