// The crossing window of the selection: which objects a rectangle picks when
// it only has to touch them. The canvas's right-to-left window selection and
// the stretch command both ask it; the stretch asks its own form, in which a
// dimension counts by its definition points and a hatch never.
//
// Contract:
// - Visible objects only, in drawing order of the index (or of a walk).
// - An object whose box lies wholly inside the rectangle is picked. Else a
//   dimension (stretch form) when p1, p2 or its location point lies inside;
//   a hatch (plain form) when a boundary ring meets the rectangle or the
//   rectangle lies in the hatched area; anything else when one of its
//   drawn paths meets the filled rectangle.
//
// Example: a line (0,0)-(100,0) and the rectangle (90,-5)-(110,5): picked
//   (its path crosses the rectangle), though its box is not inside.
#pragma once

#include <set>

#include "core/geom/types.h"
#include "core/model/document.h"
#include "core/model/spatial_index.h"

namespace vm::window_pick {

// `index` may be null: the drawing is walked instead.
std::set<int> crossing(const Document& doc, const SpatialIndex* index, const Box& rect, bool dims_by_points);

}  // namespace vm::window_pick
