// What the two halves of fillet and chamfer (fillet.cpp: picked objects,
// fillet_polyline.cpp: polyline vertices) share: the corner of two straight
// arms and the polyline picks. Not for use outside them.
#pragma once

#include <cstddef>

#include "core/model/entities.h"
#include "engine/modify/fillet.h"

namespace vm::modify {

// The cut of a corner at v between two straight arms along the unit vectors
// u1 and u2 (away from v): the points p1 and p2 at distances t1 and t2 from v
// and the bulge of the arc from p1 to p2 (0 for a chamfer or radius 0).
// Arms parallel or opposite within 1e-6 rad: EditError NO_CORNER_MSG.
struct CornerCut {
    Pt p1;
    Pt p2;
    double bulge = 0.0;
    double t1 = 0.0;
    double t2 = 0.0;
};
CornerCut corner_cut(Pt v, Pt u1, Pt u2, CornerMode mode, double a, double b);

// The index of the segment of pl nearest p (zero-length ones included; the
// first on a tie).
std::size_t seg_index(const Polyline& pl, Pt p);
// The vertex between segments i and j: EditError CORNER_ADJACENT_MSG when
// they are not neighbours.
std::size_t vertex_between(const Polyline& pl, std::size_t i, std::size_t j);

}  // namespace vm::modify
