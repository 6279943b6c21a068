// Driving dimensions: a number typed for a dimension changes the geometry it
// measures until the measurement equals the number. Both points on one
// contour stretch it (the points beyond the middle of the dimension move);
// points on two contours move the inner one (or the second point's) with the
// contours lying inside it; a diameter or radius re-radiuses its circle, arc
// or polyline arc. A change that does not come out exact, or that would tear
// a contour apart, is refused.
//
// `drive` changes the document while it works but always leaves it exactly as
// it found it; it hands back the states before and after so that the caller
// pushes one undo step that applies them. It never notifies.
//
// Cost: a drive reads each entity of the drawing once (its end points, into
// working arrays the thread keeps; a moving contour also every box), then
// groups only the contours it looks at, walking from the measured entities
// over the ends that join. `components` groups the whole drawing (a sort of
// all ends). Both stay close to linear in the size of the drawing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/model/document.h"
#include "core/model/edit.h"

namespace vm {
class Dimension;
}

namespace vm::drive {

inline constexpr double TOL_REF = 1e-4;   // finding a ref under an unbound point
inline constexpr double TOL_JOIN = 1e-3;  // end points that join contours
inline constexpr double TOL_OK = 1e-6;    // a dimension counts as exact

inline constexpr std::string_view MSG_NOT_POSITIVE = "Wartość musi być dodatnia.";
inline constexpr std::string_view MSG_ALREADY = "Wymiar już ma tę wartość.";
inline constexpr std::string_view MSG_NO_CIRCLE_BINDING = "Wymiar nie jest przypięty do okręgu/łuku.";
inline constexpr std::string_view MSG_CIRCLE_GONE = "Brak okręgu, do którego przypięto wymiar.";
inline constexpr std::string_view MSG_RADIUS_REFUSED =
    "Tego łuku nie da się ustawić na taki promień (za mała cięciwa).";
inline constexpr std::string_view MSG_UNBOUND = "Wymiar nie jest związany z geometrią — zmieniono tylko tekst.";
inline constexpr std::string_view MSG_ZERO = "Wymiar zerowy — nie wiadomo, w którą stronę przesunąć.";
inline constexpr std::string_view MSG_ANGULAR = "Wymiar kątowy steruje tylko tekstem.";
inline constexpr std::string_view MSG_NOT_EXACT =
    "Nie da się jednoznacznie zmienić geometrii pod ten wymiar — zmieniono tylko tekst.";
// A change that would move one end of a joint and leave the other: an arc
// whose centre stays while its end point should move (or the reverse), or an
// arc re-radiused between neighbours. A cutting contour is never opened.
inline constexpr std::string_view MSG_TORN = "Zmiana rozerwałaby kontur w miejscu łuku — zmieniono tylko tekst.";

struct DriveResult {
    bool ok = false;
    std::string msg;   // for the prompt line; empty on a successful change
    StateMap before;   // the dimension first, then every entity touched, in touching order
    StateMap after;    // their states after the change (entities still in the drawing)
};

// The value of a typed text for a dimension kind, or nothing when the text is
// only a text: "50", "12,5", "Ø20" (any kind), "D20" (diameter), "R5"
// (radius), "30°", "1 0"; "=20", "0", "-5" and "abc" are not values.
std::optional<double> parse_value(DimKind kind, std::string_view text);

// Contour id of every contour entity of the drawing (lines, arcs, polylines,
// ellipses, circles and points); entities joined end to end share one id.
std::unordered_map<int, int> components(const Document& doc);

// Changes the geometry under `dim` so that it measures `value` and returns
// the states for one undo step. The document is unchanged on return.
DriveResult drive(Document& doc, Dimension& dim, double value);

}  // namespace vm::drive
