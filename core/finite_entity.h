// Whether every number that places an entity is finite. A damaged file, or a
// curve placed by a huge scale, may hold others; geometry built on them only
// spreads them (or feeds them to sorts and grids that need order), so the
// reader and the editing operations refuse such entities.
//   a Line (0,0)-(1,1)        -> true
//   a Circle of radius NaN    -> false
//   a Polyline with bulge inf -> false
#pragma once

#include "core/entities.h"

namespace vm {

bool finite_entity(const Entity& e);

}  // namespace vm
