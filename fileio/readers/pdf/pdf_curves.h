// Cubic Bézier curves of PDF paths: which of them are circular arcs, which
// closed paths of them are whole circles or ellipses, which are straight,
// and the flattening of the rest to polylines within 0.01 mm.
//
// PDF has no arcs: CAD programs and painting toolkits write an arc of sweep
// θ and radius r as a curve whose control points lie on the end tangents at
// 4/3 · tan(θ/4) · r. Small arcs are recognised by their sample points alone
// (within ARC_TOL_MM), large ones by such exact handles with a relative
// tolerance: a standard quarter circle of radius 10 from (10, 0) to (0, 10)
// is the arc about (0, 0) with sweep +π/2; one curve over a half circle never
// is (it strays 1.7 % from the circle).
//
// Points are drawing millimetres (y up). Pure functions; none throws for
// geometric input: collinear points, zero chords, singular systems and
// failed decompositions answer none. The decompositions are Eigen's.
#pragma once

#include <optional>
#include <vector>

#include "core/geom/types.h"

namespace vm::pdf {

inline constexpr double BEZIER_TOL_MM = 0.01;  // flattening of curves that are not arcs
inline constexpr double ARC_TOL_MM = 0.005;    // radial tolerance of the arc test on samples

// One segment of a path: straight to `end`, or a cubic curve through the
// controls c1, c2 to `end`; it starts where the previous one ended.
struct Segment {
    bool curve = false;
    Pt c1, c2, end;
};

struct ArcFit {
    double cx = 0.0, cy = 0.0, r = 0.0;
    double sweep = 0.0;  // radians from p0 to p3, positive counter-clockwise
};

struct CircleFit {
    double cx = 0.0, cy = 0.0, r = 0.0;
};

struct EllipseFit {
    double cx = 0.0, cy = 0.0;
    Pt major;            // centre to the end of the major axis
    double ratio = 1.0;  // minor / major, at most 1
};

// The curve at parameter t (Bernstein form).
Pt bez(Pt p0, Pt p1, Pt p2, Pt p3, double t);
// The circle through three points; none when they are collinear.
std::optional<CircleFit> circle3(Pt a, Pt b, Pt c);
// Distance from p to the line through a and b (to a when they coincide).
double dist_to_chord(Pt p, Pt a, Pt b);

std::optional<ArcFit> bezier_as_arc(Pt p0, Pt p1, Pt p2, Pt p3);
// The polyline points after p0, the last exactly p3: recursive halving to
// depth 18 at most; the first halving always happens.
std::vector<Pt> flatten_bezier(Pt p0, Pt p1, Pt p2, Pt p3, double tol = BEZIER_TOL_MM);
// Both controls within 1e-6 mm of the line through the ends.
bool is_straight(Pt p0, Pt p1, Pt p2, Pt p3);

// A closed path of at least two curves, each an arc of one circle, turning
// once: the mean centre and radius.
std::optional<CircleFit> full_circle(Pt start, const std::vector<Segment>& segs);
// A closed path of at least two curves lying on one ellipse: a least-squares
// conic fit checked against 16 samples per curve.
std::optional<EllipseFit> full_ellipse(Pt start, const std::vector<Segment>& segs, double tol = BEZIER_TOL_MM);

// Whether the axes of a full ellipse agree within the precision its path was
// written with, so that it is a circle: within ROUND_STEPS rounding steps
// (mm, 0 when not known) or a relative 1e-3. Rounding each coordinate moves
// the fitted axes by up to about a step; a file cannot tell axes closer than
// that apart.
inline constexpr double ROUND_STEPS = 2.0;
bool round_enough(double major, double minor, double step);

}  // namespace vm::pdf
