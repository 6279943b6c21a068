// Flattening of DXF curves into chords that stay within a given sagitta
// (the largest distance between a chord and the curve it stands for).
//
// Every point returned lies on the curve; the number of points follows from
// the sagitta and the curvature, not from a fixed step count. Results are in
// world coordinates; a closed curve repeats its first point at the end.
// Curves that cannot be flattened (a spline with broken knots, weights that
// are not positive, numbers that are not finite, a curve larger than 1e10
// sagittas, more points than MAX_FLATTEN_POINTS) raise a DxfError with a
// Polish message.
#pragma once

#include <span>
#include <vector>

#include "fileio/dxf/document.h"
#include "fileio/dxf/ocs.h"

namespace vm::dxf {

inline constexpr double DEFAULT_SAGITTA = 0.01;       // mm, what the program's reader asks for
inline constexpr double MIN_SAGITTA = 1e-6;           // a smaller sagitta is raised to this
inline constexpr std::size_t MAX_FLATTEN_POINTS = 4'000'000;

// The largest angle step (radians) of a circular arc of radius r so that its
// chords stay within the sagitta; at most a quarter turn.
double arc_step(double r, double sagitta);

// Circular arc of the plane of `ocs`: centre (OCS, z = elevation), radius,
// counter-clockwise from a0 to a1 in degrees (a1 below a0 goes on through
// 360; equal angles give the full circle).
std::vector<Vec3> flatten_arc(const Ocs& ocs, Vec3 center, double radius, double a0_deg, double a1_deg,
                              double sagitta);

// Ellipse c + u cos(t) + v sin(t) in world coordinates for t from t0 to t1
// (radians; t1 below t0 goes on through 2π; |t1 - t0| < 1e-12 or a span of 2π
// gives the whole ellipse). u and v are conjugate semi-diameters.
std::vector<Vec3> flatten_ellipse(Vec3 c, Vec3 u, Vec3 v, double t0, double t1, double sagitta);

// Appends the chords of one bulge segment from p1 to p2 (2D, exclusive of
// p1, inclusive of p2).
void append_bulge(std::vector<Vec2>& out, Vec2 p1, Vec2 p2, double bulge, double sagitta);

// A non-uniform rational B-spline: degree p, control points P0..Pn-1,
// knots U0..Un+p, weights (empty: all 1). Its domain is [U[p], U[n]].
class Nurbs {
public:
    int degree = 3;
    std::vector<Vec3> control;
    std::vector<double> knots;
    std::vector<double> weights;

    // The spline of a SPLINE entity: its control points, knots and weights
    // (missing or mismatched knots become clamped uniform ones, a degree too
    // high for the points is lowered), or, without control points, the cubic
    // through its fit points with its end tangents.
    static Nurbs from_spline(const SplineData& s);
    // Cubic (or lower, for few points) interpolation through points with
    // chord-length parameters; end tangents when given (zero = estimated).
    static Nurbs interpolate(std::span<const Vec3> fit, Vec3 start_tangent = {}, Vec3 end_tangent = {},
                             bool closed = false);
    // Checks degree, knots, weights and numbers; throws DxfError.
    void validate() const;

    double domain_start() const { return knots[static_cast<std::size_t>(degree)]; }
    double domain_end() const { return knots[control.size()]; }
    // The point at parameter t (de Boor's algorithm), t clamped to the domain.
    Vec3 point(double t) const;
    // Chords within the sagitta, from the start of the domain to its end.
    std::vector<Vec3> flatten(double sagitta) const;
};

// The flattened curve of an entity in world coordinates: LINE, CIRCLE, ARC,
// ELLIPSE, SPLINE, LWPOLYLINE and POLYLINE (2D with bulges, 3D; curve- and
// spline-fitted ones through their fitted vertices). Any other type raises a
// DxfError.
std::vector<Vec3> flatten(const Entity& e, double sagitta = DEFAULT_SAGITTA);

// The same for the parts: a lightweight polyline or a 2D polyline's vertices
// in the plane of `ocs` at the elevation, with their bulges.
std::vector<Vec3> flatten_bulges(const Ocs& ocs, double elevation, std::span<const Vec2> points,
                                 std::span<const double> bulges, bool closed, double sagitta);

}  // namespace vm::dxf
