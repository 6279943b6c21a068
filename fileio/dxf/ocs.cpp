/*
 * Builds the axes of an object coordinate system from an extrusion and converts points between it
 * and the world, and composes the affine transforms. An Ocs starts as the world system and leaves
 * that state only when its constructor sets other axes; the conversions then take the axis route
 * instead of returning the point as it is. Exact values are used for the mirror plane and for
 * quarter turns, so no rounding enters there.
 */
#include "fileio/dxf/ocs.h"

#include <numbers>

namespace vm::dxf {

Vec3 normalized(Vec3 a) {
    const double l = length(a);
    // The negated test also catches NaN.
    if (!(l > 0.0) || !std::isfinite(l)) return a;
    return {a.x / l, a.y / l, a.z / l};
}

OcsKind ocs_kind(Vec3 e) {
    if (std::abs(e.x) <= 1e-9 && std::abs(e.y) <= 1e-9) return e.z > 0.0 ? OcsKind::Normal : OcsKind::Mirror;
    return OcsKind::Other;
}

Ocs::Ocs(Vec3 extrusion) {
    if (extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z > 0.0 && extrusion.z < 1e300) return;  // world, the usual case
    Vec3 n = extrusion;
    const double l = length(n);
    // Lengths up to 1e-12 are too short to give a direction; components too large to square make
    // the length infinite and end here too.
    if (!(l > 1e-12) || !std::isfinite(l)) return;  // world
    if (n.x == 0.0 && n.y == 0.0) {
        // Exact: the world plane or its mirror image (x -> -x).
        if (n.z > 0.0) return;
        world_ = false;
        ux = {-1.0, 0.0, 0.0};
        uy = {0.0, 1.0, 0.0};
        uz = {0.0, 0.0, -1.0};
        return;
    }
    n = n * (1.0 / l);
    // The arbitrary-axis rule: near the world z axis the x axis is derived
    // from the world y axis, elsewhere from the world z axis.
    constexpr double LIMIT = 1.0 / 64.0;
    // For n near (0.01, 0, 1), 0.01 is below 1/64, so x comes from world y. For n = (1, 0, 0) it
    // comes from world z: ux = (0, 1, 0), uy = (0, 0, 1).
    const Vec3 ax = (std::abs(n.x) < LIMIT && std::abs(n.y) < LIMIT) ? cross(Vec3{0.0, 1.0, 0.0}, n)
                                                                      : cross(Vec3{0.0, 0.0, 1.0}, n);
    ux = normalized(ax);
    uy = normalized(cross(n, ux));
    uz = n;
    world_ = false;
}

Vec3 Ocs::to_wcs(Vec3 p) const {
    if (world_) return p;
    return ux * p.x + uy * p.y + uz * p.z;
}

Vec3 Ocs::from_wcs(Vec3 p) const {
    if (world_) return p;
    // Dot products invert to_wcs because the axes are orthonormal.
    return {dot(p, ux), dot(p, uy), dot(p, uz)};
}

Vec3 Ocs::direction(double angle_deg) const {
    const double a = angle_deg * std::numbers::pi / 180.0;
    return ux * std::cos(a) + uy * std::sin(a);
}

Affine Affine::translation(Vec3 v) {
    Affine a;
    a.t = v;
    return a;
}

Affine Affine::scaling(Vec3 s) {
    Affine a;
    a.m[0][0] = s.x;
    a.m[1][1] = s.y;
    a.m[2][2] = s.z;
    return a;
}

Affine Affine::rotation_z(double deg) {
    Affine a;
    // Quarter turns exact, so that blocks rotated by 90 degrees keep their numbers.
    double c = 0.0, s = 0.0;
    const double q = deg / 90.0;
    if (q == std::floor(q) && std::abs(q) < 1e9) {
        // The double modulo brings negative turns into 0..3: -90 degrees gives q = -1, k = 3, so c
        // = 0 and s = -1. The 1e9 bound above keeps the cast in range.
        const long long k = ((static_cast<long long>(q) % 4) + 4) % 4;
        c = (k == 0) ? 1.0 : (k == 2) ? -1.0 : 0.0;
        s = (k == 1) ? 1.0 : (k == 3) ? -1.0 : 0.0;
    } else {
        const double r = deg * std::numbers::pi / 180.0;
        c = std::cos(r);
        s = std::sin(r);
    }
    a.m[0][0] = c;
    a.m[0][1] = -s;
    a.m[1][0] = s;
    a.m[1][1] = c;
    return a;
}

Affine Affine::from_axes(Vec3 x, Vec3 y, Vec3 z, Vec3 o) {
    Affine a;
    a.m[0][0] = x.x, a.m[1][0] = x.y, a.m[2][0] = x.z;
    a.m[0][1] = y.x, a.m[1][1] = y.y, a.m[2][1] = y.z;
    a.m[0][2] = z.x, a.m[1][2] = z.y, a.m[2][2] = z.z;
    a.t = o;
    return a;
}

Affine Affine::ocs_to_wcs(const Ocs& ocs) { return from_axes(ocs.ux, ocs.uy, ocs.uz); }

double Affine::determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool Affine::is_identity() const {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m[i][j] != (i == j ? 1.0 : 0.0)) return false;
    return t.x == 0.0 && t.y == 0.0 && t.z == 0.0;
}

bool Affine::is_finite() const {
    for (const auto& row : m)
        for (double v : row)
            if (!std::isfinite(v)) return false;
    // Qualified because the member of the same name hides the free function.
    return dxf::is_finite(t);
}

Affine operator*(const Affine& a, const Affine& b) {
    Affine r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    // b's translation goes through a as a point, so it is turned and scaled before a's own is
    // added.
    r.t = a.point(b.t);
    return r;
}

}  // namespace vm::dxf
