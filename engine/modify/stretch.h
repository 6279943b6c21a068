// Stretch: the points of the selected objects that lie inside a window move
// by a vector, the points outside stay, so the end of a part is pulled longer
// or shorter while its holes move along whole and stay round.
//
// Contract:
// - Reads the drawing, never changes it; answers an Edit with the new states
//   of the objects that changed, keep_refs set (dimensions bound to a
//   stretched polyline keep their vertex references), and
//   "Rozciągnięto N obj. o (DX; DY)" (two decimals, decimal comma), or
//   raises EditError: a vector shorter than EPS, or nothing in the window.
// - What moves: line ends and polyline vertices inside (bulges stay, so an
//   arc edge with one end inside keeps its sweep and takes the chord's
//   length); an arc whole when its centre or both its ends are inside; a
//   circle or an ellipse whole when its centre is; a text by its insertion
//   point; a point; each definition point of a dimension (p1, p2, p3, loc).
//   Hatches never change. Inside means within the window widened by TOL.
// - Ids that no longer exist are skipped; the window's corners may come in
//   any order.
//
// Example: a rectangle (0,0)-(100,50) as a closed polyline, window
// (90,-10)-(110,60), vector (10,0): vertices (110,0) and (110,50),
// "Rozciągnięto 1 obj. o (10,00; 0,00)".
#pragma once

#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "core/model/edit.h"

namespace vm::modify {

inline constexpr std::string_view STRETCH_ZERO_MSG = "Przesunięcie zerowe.";
inline constexpr std::string_view STRETCH_EMPTY_MSG =
    "W oknie nie ma punktów do przesunięcia — okno musi obejmować koniec detalu.";

// Whether p lies in r (xmin <= xmax, ymin <= ymax) widened by TOL, edges included.
bool in_rect(Pt p, const Box& r);

// Moves, in place, the points of e inside r (normalised) by (dx, dy); true
// when anything moved (the entity is then invalidated). The preview calls it
// on clones.
bool stretch_entity(Entity& e, const Box& r, double dx, double dy);

// The stretch of the ids (in their order) by the window with corners c1, c2.
Edit stretch(const Document& doc, const std::vector<int>& ids, Pt c1, Pt c2, double dx, double dy);

}  // namespace vm::modify
