// The exact straight and circular pieces of an entity, and the perpendicular
// and tangent points from a base point onto them.
//
// Why exact pieces: a perpendicular foot or a point of tangency found on the
// flattened drawing path would lie off the true circle; these pieces are the
// entity's own geometry (also the input of the tangent-line constructions).
//
// Pieces: Line -> one straight piece p1 -> p2; Circle -> one full circle (no
// angles); Arc -> its circle from start to end (degrees, counter-clockwise);
// Polyline -> one piece per segment at least 1e-9 long (the closing segment
// included), straight when |bulge| < 1e-12, else the segment's arc with
// angles (a0, a0 + θ) for a positive sweep θ and (a0 + θ, a0) for a negative
// one, a0 the direction from the centre to the segment's start, in degrees
// modulo 360. Any other entity: none.
//
// Examples:
//   per_tan_points(Line (0,0)-(10,0), base (4,3))   -> {per (4,0)}
//   per_tan_points(Circle c (0,0) r 5, base (10,0)) -> per (5,0), per (-5,0),
//                                                      tan at +60°, tan at -60°
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/geom/types.h"

namespace vm {
class Entity;
}

namespace vm::snap {

struct Curve {
    bool straight = true;
    Pt a, b;        // straight piece a -> b
    Pt c;           // circular piece: centre, radius, angles in degrees
    double r = 0.0;
    std::optional<double> start, end;  // none for a full circle
};

std::vector<Curve> curves(const Entity& e);

// Whether p's direction from c lies on the counter-clockwise arc start -> end
// (degrees), 1e-7 degrees of slack at both ends; a full circle (no angles) or
// a zero sweep holds every direction.
bool on_arc(Pt c, std::optional<double> start, std::optional<double> end, Pt p);

struct PerTan {
    std::string_view kind;  // "per" or "tan"
    Pt p;
};

// In piece order; for a circle the nearer per point, the farther, then the
// tangent at φ + α and the one at φ − α.
std::vector<PerTan> per_tan_points(const Entity& e, Pt base);

}  // namespace vm::snap
