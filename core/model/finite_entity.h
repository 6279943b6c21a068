// Whether every number that places an entity is finite. A damaged file, or a
// curve placed by a huge scale, may hold others; geometry built on them only
// spreads them (or feeds them to sorts and grids that need order), so the
// reader and the editing operations refuse such entities.
//   a Line (0,0)-(1,1)        -> true
//   a Circle of radius NaN    -> false
//   a Polyline with bulge inf -> false
#pragma once

#include <string_view>

#include "core/model/edit.h"
#include "core/model/entities.h"

namespace vm {

bool finite_entity(const Entity& e);
// Whether every state an edit sets and every entity it adds is finite: a
// typed value may place a finite selection past the largest number (a size of
// 1e308, then a position of 1.7e308), and such an edit is refused whole.
bool finite_edit(const Edit& edit);

// The farthest a drawing reaches (mm; a thousand kilometres): readers refuse
// coordinates, radii, heights and bulge arcs beyond it. Finite numbers
// larger still (a circle of radius 1e308) make extents, views and pictures
// overflow, and no cut part is ever that large.
inline constexpr double MAX_DRAWING_MM = 1e9;
// The one refusal of a value the user gives beyond MAX_DRAWING_MM (a typed
// coordinate, distance, size or vector), whichever field or command took it.
inline constexpr std::string_view BEYOND_RANGE =
    "Wartość poza zakresem rysunku (dalej niż 1000 km od początku układu).";

// Whether every number that places an entity lies within MAX_DRAWING_MM of
// the origin (and is finite): points, centres, radii, text heights, and the
// sagitta of every polyline arc beyond a half circle; its other numbers
// (angles, bulges) are finite. So it implies finite_entity, in one walk.
//   a Circle at (1e308, 0)          -> false
//   a Polyline with bulge 1e308     -> false (its arc reaches far off)
bool within_drawing(const Entity& e);
// Whether the entity, moved by `by` (translate), would lie within the
// drawing's range: the same check on the coordinates the move would give,
// without a moved copy (a move of 100 000 objects checks each one).
bool within_drawing(const Entity& e, Pt by);
// Whether every state an edit sets and every entity it adds lies within the
// drawing's range: an edit that would place anything beyond it (a typed
// scale of a large selection) is refused whole, since a drawing saved so
// could not be read back.
bool within_drawing(const Edit& edit);

}  // namespace vm
