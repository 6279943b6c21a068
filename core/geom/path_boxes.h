// Boxes of the paths entities draw, worked out to the bit without making
// the paths. A drawing just read asks every entity for its box (the sheet
// plan, the fit, the spatial index) long before the few entities in sight
// are drawn; flattening every arc, circle, ellipse and bulge just to
// measure it cost a sine and cosine per chord and the paths' memory.
//
// A coordinate of a circle's or an ellipse's point peaks at one parameter
// and falls off on both sides, so among the flattening's points only the
// ends and the two or three points around each extreme the sweep passes
// can hold the box's edges; those are computed with the generators' own
// formula (core/geom/geom.h), which makes the box equal to bbox_of_paths of the
// path (tests/core/model/test_entity_boxes.cpp holds it to that on random input).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>

#include "core/geom/geom.h"
#include "core/geom/types.h"

namespace vm::path_boxes {

// The box of points given one by one, as bbox_of_paths measures a path:
// the first point starts it, a later point equal to an edge leaves it.
struct PointsBox {
    Box b;
    bool any = false;
    void operator()(Pt p) {
        if (!any) {
            b = {p.x, p.y, p.x, p.y};
            any = true;
            return;
        }
        b.xmin = std::min(b.xmin, p.x);
        b.ymin = std::min(b.ymin, p.y);
        b.xmax = std::max(b.xmax, p.x);
        b.ymax = std::max(b.ymax, p.y);
    }
};

// The indices, in increasing order and each once, of the points
// t0 + sw * i / n (i = 0 … n) of a flattening that can hold the extremes of
// a coordinate peaking at each of `peaks` + k * `period` and falling off on
// both sides: both ends and the points around each peak the sweep passes
// (the others lie a whole chord farther from every peak). Every index when
// n is small; none at all (nullopt: measure the path) for parameters so
// large or odd that rounding could blur which point lies next to a peak.
// At most four peaks.
struct ExtremeIndices {
    int count = 0;
    bool all = false;  // every index 0 … n
    std::array<int, 64> i{};
};
std::optional<ExtremeIndices> extreme_indices(double t0, double sw, int n, std::span<const double> peaks,
                                              double period);

// The box of point(i) at the indices of `idx` (of n chords), in their order.
template <class P>
Box measure_at(const ExtremeIndices& idx, int n, P&& point) {
    PointsBox box;
    if (idx.all) {
        for (int i = 0; i <= n; ++i) box(point(i));
    } else {
        for (int k = 0; k < idx.count; ++k) box(point(idx.i[k]));
    }
    return box.b;
}

// Point i of the n chords of geom::arc_points over `sweep` degrees from a0,
// and of geom::bulge_points of arc `a`: the generators' own expressions
// (geom::arc_points_each, geom::bulge_points_each), so that every bit agrees.
inline Pt arc_point(double cx, double cy, double r, double a0, double sweep, int n, int i) {
    constexpr double deg_to_rad = std::numbers::pi / 180.0;
    const double a = (a0 + sweep * i / n) * deg_to_rad;
    return Pt{cx + r * std::cos(a), cy + r * std::sin(a)};
}

inline Pt bulge_point(const geom::BulgeArc& a, int n, int i) {
    const double t = a.start + a.sweep * i / n;
    return Pt{a.cx + a.r * std::cos(t), a.cy + a.r * std::sin(t)};
}

// The box of geom::arc_points(cx, cy, r, a0, a1) and of
// geom::bulge_points(p1, p2, bulge); nullopt for input only the path can
// answer for (non-finite numbers, angles past a million).
std::optional<Box> arc(double cx, double cy, double r, double a0, double a1);
std::optional<Box> bulge(Pt p1, Pt p2, double bulge);

}  // namespace vm::path_boxes
