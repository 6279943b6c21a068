// The shape builders the parametric families share; each returns one new
// entity in millimetres, y up, angles in degrees counter-clockwise.
#pragma once

#include <vector>

#include "core/geom/types.h"
#include "core/model/entities.h"

namespace vm::library {

// A quarter circle turning left: tan(π / 8).
extern const double B90;

// A rectangle, counter-clockwise from the bottom edge, its corner radius
// clamped to half the shorter side. Round corners give eight vertices
// (straight edges alternating with quarter arcs); a vertex within 1e-9 of
// the one kept before it is dropped and hands its bulge over, so a radius
// of half the height leaves a stadium of six vertices and half of both
// sides four quarter arcs.
EntityPtr rrect(double x0, double y0, double x1, double y1, double r);

// An oblong hole of overall length L and width W whose axis lies at `ang`:
// a circle when it is no longer than wide, else two straight sides joined
// by two half circles, counter-clockwise.
EntityPtr slot(double cx, double cy, double L, double W, double ang);

// A closed regular polygon of n corners on the circle of radius R, the
// first at angle `phase`.
EntityPtr ngon(double cx, double cy, double R, int n, double phase);

// A polyline through the points, straight segments.
EntityPtr poly(const std::vector<Pt>& points, bool closed = true);

// A circle of diameter d.
EntityPtr hole(double x, double y, double d);

}  // namespace vm::library
