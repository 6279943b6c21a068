// Trim: the piece of a picked object between the nearest places where other
// visible geometry cuts it, on both sides of the pick, disappears; an object
// that nothing cuts disappears whole. Also the two helpers of the fence trim
// (a dragged line trims every piece it crosses).
//
// Contract:
// - Reads the drawing, never changes it; answers an Edit (core/model/edit.h) that
//   removes the object and adds the remaining pieces (exact: arcs stay arcs,
//   ellipses stay elliptical arcs) with the object's layer, colour and
//   linetype, or raises EditError with the message for the prompt line.
// - What cuts: visible lines, arcs, circles, ellipses and polylines other than
//   the object (core/modify/entity_segs.h `geometry`), and a polyline's own
//   segments that are not its neighbours. Points, texts, dimensions, hatches
//   and hidden layers never cut.
// - Cheap enough for the hover preview: the cutters are the entities whose
//   box meets the object's, asked of a spatial index when one is given, and
//   every cut but an ellipse's is closed-form.
//
// Example: a line (0,0)-(100,0) crossed at x = 30 and x = 60, picked at
// (45, 0): two lines (0,0)-(30,0) and (60,0)-(100,0), "Ucięto fragment".
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "core/model/edit.h"
#include "core/modify/seg.h"

namespace vm {
class SpatialIndex;
}

namespace vm::modify {

inline constexpr std::string_view TRIM_MSG = "Ucięto fragment";

Edit trim(const Document& doc, int eid, Pt pick, const SpatialIndex* index = nullptr);

// The sorted chain parameters where other geometry (and, for a polyline, its
// own non-neighbouring segments) cuts e, whose primitives are segs.
std::vector<double> cut_params(const Document& doc, const Entity& e, const std::vector<Seg>& segs,
                               const SpatialIndex* index = nullptr);

// Where the straight fence a -> b crosses visible geometry, from a onwards.
std::vector<Pt> fence_points(const Document& doc, Pt a, Pt b, const SpatialIndex* index = nullptr);

// The id of the only visible geometry entity passing within tol of p; none
// when no entity or several do (a crossing of two objects).
std::optional<int> entity_at(const Document& doc, Pt p, double tol = 1e-6, const SpatialIndex* index = nullptr);

}  // namespace vm::modify
