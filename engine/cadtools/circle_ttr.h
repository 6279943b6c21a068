// The tangent circle: a circle of a given radius touching two picked objects
// (lines, arcs, circles, straight or arc sides of polylines).
//
// Why the fillet's solver: a fillet arc and this circle share their centre,
// so both come from modify::fillet_segs and agree on which of the possible
// centres the picks choose.
//
// Contract:
// - Reads the drawing, never changes it; answers an Edit adding one Circle
//   on the first object's layer (colour and linetype by layer), or raises
//   EditError.
// - An arc counts as its whole circle and a straight piece as its whole line,
//   so a tangent point may lie off the picked piece; both picks may lie on
//   one object (two sides of one polyline).
// - No solution, R <= 0 or a straight piece without length:
//   "Nie da się wpisać okręgu R<R> stycznego do tych obiektów — zmień promień."
//   (the solver's own texts never reach the user here).
//
// Example: the line (0,0)-(100,0) picked at (40,0) and the circle r 10 at
// (50,30) picked at (45,21), R = 15: the circle at (30,15),
// "Okrąg styczny R15 (Ø30), środek 30; 15".
#pragma once

#include <string_view>

#include "core/model/document.h"
#include "core/model/edit.h"
#include "core/modify/seg.h"

namespace vm::cadtools {

inline constexpr std::string_view TTR_ELLIPSE_MSG =
    "Okrąg styczny do elipsy — jeszcze nie ma. Wskaż linię, łuk albo okrąg.";

// The primitive of e nearest p (the first on a tie), an arc widened to its
// full circle. Refuses an ellipse (TTR_ELLIPSE_MSG) and what object_chain
// refuses (chain.h).
modify::Seg seg_at(const Entity* e, Pt p);

Edit circle_ttr(const Document& doc, int e1id, Pt p1, int e2id, Pt p2, double R);

}  // namespace vm::cadtools
