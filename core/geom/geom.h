// Plain two-dimensional geometry shared by the whole program: distances,
// boxes, areas, arc flattening, bulge segments, the circle through three
// points and arc fitting. Pure functions, no state, safe from any thread.
//
// Angles are degrees counter-clockwise from +X unless a name says radians.
#pragma once

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "core/geom/num.h"
#include "core/geom/types.h"

namespace vm::geom {

inline constexpr double EPS = 1e-9;          // coincident angles, degenerate chords
inline constexpr double ARC_SEG_DEG = 3.0;   // largest angular step when flattening
inline constexpr double FIT_TOL = 0.002;     // default deviation of fit_arcs, mm
inline constexpr double BULGE_STRAIGHT = 1e-12;

double dist(Pt a, Pt b);

// Both coordinates are finite numbers.
inline bool finite(Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Counter-clockwise arc from a0 to a1; equal angles give the full circle.
// One chord per started ARC_SEG_DEG, never fewer than 4.
Path arc_points(double cx, double cy, double r, double a0, double a1);
// The same points handed one by one to f(Pt), without making a path (the
// box of a flattened arc without keeping its points).
template <class F>
void arc_points_each(double cx, double cy, double r, double a0, double a1, F&& f);

// Counter-clockwise sweep from a0 to a1 in (0, 360].
double arc_sweep(double a0, double a1);

// The number of chords arc_points gives an arc of `sweep_deg` degrees, and
// bulge_points a bulge arc of `sweep_rad` radians (either sign): the one
// rule that exact measurement relies on to pair each chord with its arc step.
int arc_steps(double sweep_deg);
int bulge_steps(double sweep_rad);

// Whether angle a lies on the counter-clockwise arc a0 -> a1 (a tolerance of
// 1e-7 degrees lies past the end angle only).
bool angle_in_arc(double a, double a0, double a1);

struct BulgeArc {
    double cx = 0.0;
    double cy = 0.0;
    double r = 0.0;
    double start = 0.0;  // direction centre -> p1, radians
    double sweep = 0.0;  // signed, radians, positive counter-clockwise
};

// The arc of a bulge segment. Needs a non-zero bulge and a chord >= EPS.
BulgeArc bulge_arc(Pt p1, Pt p2, double bulge);

// Flattened segment with exact end points p1 and p2.
Path bulge_points(Pt p1, Pt p2, double bulge);
// The points of a curved segment (not bulge_is_straight) of arc `a`
// (bulge_arc) handed one by one to f(Pt), without making a path.
template <class F>
void bulge_points_each(Pt p1, Pt p2, const BulgeArc& a, F&& f);
Pt bulge_mid(Pt p1, Pt p2, double bulge);
double bulge_length(Pt p1, Pt p2, double bulge);

// Boxes of curves measured from their geometry: the ends as the point
// generators above make them, and the extreme points (quadrants of a
// circle, the axis-parallel tangents of an ellipse) the sweep passes
// strictly inside. They hold the flattened points within the chord's
// sagitta, and equal their box to the bit where the extremes are ends.
// arc_box: the arc of arc_points; bulge_box: a curved segment of arc `a`;
// ellipse_box: c + cos t * major + sin t * minor for t from t0 over
// `sweep` radians (> 0), ending at `t1` (the end point's own parameter).
Box arc_box(double cx, double cy, double r, double a0, double a1);
Box bulge_box(Pt p1, Pt p2, const BulgeArc& a);
Box ellipse_box(Pt c, Pt major, Pt minor, double t0, double sweep, double t1);

// Whether a segment counts as straight for the bulge helpers.
bool bulge_is_straight(Pt p1, Pt p2, double bulge);

double point_seg_dist(Pt p, Pt a, Pt b);
double path_dist(const Path& path, Pt p);  // path must not be empty
double path_length(const Path& path);

// Box of all points; (0, 0, 0, 0) when there is no point at all.
Box bbox_of_paths(const Paths& paths);
std::optional<Box> bbox_union(const std::optional<Box>& a, const std::optional<Box>& b);
bool bbox_intersects(const Box& a, const Box& b);
bool bbox_inside(const Box& inner, const Box& outer);

// Unsigned area; the path must repeat its first point to count as closed.
double shoelace_area(const Path& path);
// Signed area: positive for a counter-clockwise path (same closing rule).
double signed_area(const Path& path);

struct Arc3 {
    double bulge = 0.0;
    std::optional<Pt> center;
    std::optional<double> r;
};

// Arc from A to B through M; bulge 0 and no centre for collinear points.
Arc3 arc_bulge3(Pt a, Pt m, Pt b);

// Greedy fitting of arcs (no sweep over 90 degrees) to a dense point run;
// a closed run repeats its first point at the end.
std::vector<Vertex> fit_arcs(const std::vector<Pt>& pts, bool closed, double tol = FIT_TOL);

// --- point generators ------------------------------------------------------------

template <class F>
void arc_points_each(double cx, double cy, double r, double a0, double a1, F&& f) {
    double sweep = num::fmod_floor(a1 - a0, 360.0);
    // A sweep that is not a number (angles near the end of the doubles)
    // counts as the full circle, so the chord count stays a number.
    if (!(sweep > EPS)) sweep = 360.0;
    const int n = arc_steps(sweep);
    constexpr double deg_to_rad = std::numbers::pi / 180.0;
    for (int i = 0; i <= n; ++i) {
        const double a = (a0 + sweep * i / n) * deg_to_rad;
        f(Pt{cx + r * std::cos(a), cy + r * std::sin(a)});
    }
}

template <class F>
void bulge_points_each(Pt p1, Pt p2, const BulgeArc& a, F&& f) {
    const int n = bulge_steps(a.sweep);
    f(p1);
    for (int i = 1; i < n; ++i) {
        const double t = a.start + a.sweep * i / n;
        f(Pt{a.cx + a.r * std::cos(t), a.cy + a.r * std::sin(t)});
    }
    f(p2);
}

}  // namespace vm::geom
