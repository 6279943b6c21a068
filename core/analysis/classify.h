// Which contour holds which, and what each one is: the outline of a part, a
// sub-contour joined to its parent's outline, or a hole of some kind.
//
// Why: an inner contour is a hole unless something says otherwise: further
// contours inside it, or another outline running through it, make it a
// part of its own (a part laid on top of another in an assembly view);
// an opening cannot hold holes of its own.
//
// Contract (`classify(contours)`, fills parent, role, hole_kind and owner of
// every contour in place, reads nothing but the contours):
// - Order: by descending area, the given order kept among equal areas.
// - Parent: among the larger contours (area above this one's times
//   1.000000001, so two copies of one outline never nest) whose polygon
//   grown by TOUCH_TOL contains this one, the smallest; the first of equal
//   ones.
// - Roles, first rule that applies: no parent → part (owner itself);
//   stencil laser text → hole 'cut'; parent is a hole → hole of the
//   contour's own kind ('cut' for a body); boundary gap to the parent ≤
//   TOUCH_TOL → sub; circle or slot → hole of that kind; uniformly inset
//   → hole 'wall'; has children or is crossed by another outline → part;
//   otherwise hole 'cut'. Everything but a part takes its parent's owner.
//
// Example:
//   auto set = analysis::build_contours(doc);
//   analysis::classify(set.contours);
//   if (c->role == analysis::Role::Hole && c->hole_kind ==
//   analysis::HoleKind::Circle) ...
#pragma once

#include "core/analysis/contours.h"

namespace vm::analysis {

void classify(ContourList& contours);

}  // namespace vm::analysis
