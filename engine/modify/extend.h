// Extend: the picked end of a line, arc or open polyline grows along its own
// line or circle up to the nearest visible object its continuation meets.
//
// Contract:
// - Reads the drawing, never changes it; answers an Edit with the object's
//   new state and "Wydłużono o " + the straight distance from the old end to
//   the new one (two decimals, decimal comma), or raises EditError.
// - The end nearer the pick along the chain is extended (the exact middle
//   extends the start). A boundary the end already touches is skipped: the
//   hit must lie beyond the end (for an arc, further along its circle, short
//   of coming back to its start).
// - Arcs stay on their circle: a line's end moves, an arc's sweep grows, a
//   polyline's end vertex moves and the bulge of its end segment changes.
// - A polyline made only of repeated vertices has nothing to extend and is
//   refused with NO_PIECE_MSG. When zero-length segments trail the end, the
//   end segment that has a length is extended and every vertex after it moves
//   to the new end, so the vertex count stays.
//
// Example: a line (0,0)-(10,0) and a line (22.5,-5)-(22.5,5), picked at
// (9, 0): the first ends at (22.5, 0), "Wydłużono o 12,50".
#pragma once

#include <string_view>

#include "core/model/document.h"
#include "core/model/edit.h"

namespace vm::modify {

inline constexpr std::string_view EXTEND_KIND_MSG =
    "Wydłużyć można tylko linię, łuk albo otwartą polilinię — nie okrąg ani zamknięty kształt.";
inline constexpr std::string_view EXTEND_NONE_MSG =
    "Nie ma do czego wydłużyć: przedłużona linia nie trafia w żaden inny obiekt.";
inline constexpr std::string_view NO_PIECE_MSG =
    "Nie ma czego wydłużyć: polilinia ma tylko odcinki o zerowej długości.";

Edit extend(const Document& doc, int eid, Pt pick);

}  // namespace vm::modify
