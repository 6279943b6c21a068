// The intersection candidates of the object snap.
//
// Why on the drawn paths: the user sees the flattened drawing (arcs and
// circles in chords of at most 3 degrees) and snaps to where the drawn lines
// cross; the snapped point may lie off a true circle by the chord error.
//
// Contract: of the first MAX_INT_ENTITIES near entities (texts and
// dimensions count among them though they give nothing), each other entity
// within 3·tol of the cursor contributes its paths of two or more points;
// every unordered pair of these paths (two paths of one entity included)
// gives the points where they cross, computed chord by chord with the
// editing kernel's `modify::intersect`; where the two paths overlap along a
// stretch, no point of that stretch is given. Only chords that meet the
// square cursor ± tol are looked at: a crossing farther than that could not
// be a candidate anyway, and this keeps the work small on dense drawings.
// Points come in pair order; duplicates may occur (they never change the
// best candidate).
#pragma once

#include <cstddef>
#include <vector>

#include "core/geom/types.h"

namespace vm {
class Entity;
}

namespace vm::snap {

inline constexpr std::size_t MAX_INT_ENTITIES = 40;

std::vector<Pt> intersection_points(const std::vector<const Entity*>& near, Pt cursor, double tol);

}  // namespace vm::snap
