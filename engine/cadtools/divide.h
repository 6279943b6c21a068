// Divide: point markers at n equal divisions of a picked object, or the
// object cut into n pieces of equal length.
//
// Contract:
// - divide_points: 2 to 10000 parts; on an open object the n - 1 inner
//   points (the ends are not marked), on a closed one n points from the
//   chain's start (a circle's point on +X, a closed polyline's first vertex).
//   Cheap and pure: the preview calls it on every repaint.
// - divide reads the drawing, never changes it: points (split false) add
//   PointEnt markers on the object's layer and keep the object; a cut (split
//   true, 2 to 1000 pieces, not an ellipse) removes the object and adds the
//   pieces with its layer, colour and linetype (a closed object gives open
//   pieces, the first from the chain's start). Refusals raise EditError.
//
// Example: a line (0,0)-(100,0) divided into 4: points (25,0), (50,0),
// (75,0), "Podzielono na 4 równych części — wstawiono 3 pkt (DXF POINT)".
#pragma once

#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "core/model/edit.h"

namespace vm::cadtools {

inline constexpr std::string_view DIVIDE_COUNT_MSG = "Liczba części: 2–10000.";
inline constexpr std::string_view CUT_COUNT_MSG = "Liczba części: 2–1000.";
inline constexpr std::string_view CUT_ELLIPSE_MSG = "Elipsy nie da się pociąć na części — podziel ją punktami.";
inline constexpr std::string_view ZERO_LENGTH_MSG = "Obiekt ma zerową długość.";

// e may be null (refused as no object).
std::vector<Pt> divide_points(const Entity* e, int n);

Edit divide(const Document& doc, int eid, int n, bool split = false);

// A point marker of object e at p: on e's layer, colour and linetype by layer.
EntityPtr marker(const Entity& e, Pt p);

}  // namespace vm::cadtools
