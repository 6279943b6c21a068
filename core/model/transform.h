// Similarity transforms of entities in place: rotation, uniform scaling and
// mirroring (and any plain translation given as an Xf).
//
// Every entity keeps its own representation: circles stay circles, arcs stay
// counter-clockwise (a mirror swaps their ends), ellipse parameters run the
// other way after a mirror, polyline bulges change sign, texts stay readable
// (a mirrored text turns by 180 degrees and swaps left and right alignment
// when it would otherwise read backwards), a hatch keeps its pattern angle
// under a mirror, and an angular dimension swaps its legs.
#pragma once

#include <string>

#include "core/geom/types.h"
#include "core/model/entities.h"
#include "core/services/errors.h"

namespace vm::transform {

// p' = M p + t with M = [a b; c d], plus what the entity rules need: the
// length factor, the rotation and, for a reflection, the mirror line's
// direction.
struct Xf {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0;
    double tx = 0.0, ty = 0.0;
    double s = 1.0;       // length factor (positive)
    double rot = 0.0;     // rotation in degrees, [0, 360)
    bool mirror = false;  // a reflection
    double phi = 0.0;     // direction of the mirror line in degrees (reflection only)

    Pt pt(Pt p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    Pt vec(Pt v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
    // A direction in degrees after the transform, in [0, 360).
    double ang(double deg) const;

    friend bool operator==(const Xf&, const Xf&) = default;
};

// Rotation about a centre by an angle in degrees (counter-clockwise).
// Quarter turns are exact.
Xf rotation(Pt centre, double angle_deg);

// Uniform scaling about a centre. Callers give a factor above 0; a negative
// factor is treated as the scaling by its magnitude turned by 180 degrees, so
// that arcs, texts and the rest still follow the points.
Xf scaling(Pt centre, double k);

// Reflection in the line through two distinct points. Reflections in lines
// parallel to an axis are exact.
Xf mirror(Pt p1, Pt p2);

// An entity kind the transform does not know; nothing was changed.
class TransformError : public UserError {
public:
    using UserError::UserError;
};

// Changes the entity in place by xf, kind by kind, then invalidates it.
// Throws TransformError "Nieobsługiwany typ: <class>" for a kind without a
// rule, before changing anything.
void apply(Entity& e, const Xf& xf);

}  // namespace vm::transform
