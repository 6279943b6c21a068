// Break: the stretch of a picked object between two points disappears, or
// the object is cut in two at one point (a closed polyline is opened there).
//
// Contract:
// - Reads the drawing, never changes it; answers an Edit that removes the
//   object and adds the remaining pieces (new ids; the object's layer, colour
//   and linetype; arcs stay arcs), or raises EditError. Ellipses are refused.
// - Points are taken at the nearest place of the object. On a circle or a
//   closed polyline the stretch removed runs from the first point to the
//   second in the object's own direction (counter-clockwise for a circle);
//   on an open object the order of the points does not matter, and two
//   points closer than 1e-7 in chain parameter act as one.
//
// Example: a circle around (0,0) of radius 10 broken at (10,0) and (0,10):
// the arc from 90 to 0 degrees, "Przerwano — usunięty fragment między punktami".
#pragma once

#include <optional>
#include <string_view>

#include "core/model/document.h"
#include "core/model/edit.h"

namespace vm::cadtools {

inline constexpr std::string_view BREAK_ELLIPSE_MSG =
    "Elipsy nie da się przerwać — użyj UTNIJ (UT) albo rozbij ją odsunięciem.";
inline constexpr std::string_view BREAK_CIRCLE_ONE_MSG =
    "Okręgu nie da się przerwać w jednym punkcie — wskaż dwa punkty.";
inline constexpr std::string_view BREAK_FAILED_MSG = "Nie udało się przerwać.";
inline constexpr std::string_view BREAK_END_MSG = "To jest koniec obiektu — wskaż punkt w środku.";
inline constexpr std::string_view BREAK_NEAR_END_MSG = "Punkt za blisko końca.";
inline constexpr std::string_view BREAK_SAME_MSG = "Dwa punkty w tym samym miejscu — wskaż różne punkty.";
inline constexpr std::string_view BREAK_ALL_CLOSED_MSG = "Usunięto by cały obiekt.";
inline constexpr std::string_view BREAK_ALL_OPEN_MSG = "Usunięto by cały obiekt — użyj USUŃ (E).";

// p2 absent: a break at one point.
Edit break_entity(const Document& doc, int eid, Pt p1, std::optional<Pt> p2 = std::nullopt);

}  // namespace vm::cadtools
