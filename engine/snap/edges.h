// Where a guide line (the polar ray, a tracking line) crosses the drawing's
// edges near a point: shared by polar and object-snap tracking.
//
// Contract: for each entity the source gives near `ref` (within `reach`) and
// not in `exclude`, each straight piece a -> b of its drawn paths (arcs as
// chords of at most 3 degrees) that is not parallel to u (|u × (b − a)| at
// least 1e-12) is solved against o + u·τ; the crossing counts when it lies
// on the piece (−1e-9 ≤ σ ≤ 1 + 1e-9) and, with `ahead_only`, τ > 1e-9. The
// crossing nearest to `ref` within `reach` is kept, ties to the later piece.
//
// Example: o (0, 0), u (1, 0), a vertical line x = 5 from y −1 to 1, ref
// (5.3, 0), reach 1 -> (5, 0).
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "core/geom/types.h"

namespace vm {
class Entity;
}

namespace vm::snap {

// The edge candidates near a point within a distance (the canvas: visible
// entities but texts, dimensions, points and hatches, in drawing order).
using EdgeSource = std::function<std::vector<const Entity*>(Pt p, double reach)>;

std::optional<Pt> edge_crossing(Pt o, Pt u, bool ahead_only, Pt ref, double reach, const EdgeSource& edges,
                                const std::set<int>* exclude);

}  // namespace vm::snap
