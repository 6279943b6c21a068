// Axis lines: the centre-mark cross on holes and the centre line between two
// straight edges (the mid-line of parallel edges or the bisector of the
// angle between two others).
//
// Why a linetype and a layer of their own: axis lines are drawing aids, not
// cutting geometry. They are Lines with the linetype "CENTER" on AXIS_LAYER
// ("OSIE"), colour by layer; whatever looks for cutting geometry skips an
// entity whose own linetype is an axis linetype (linetypes::is_axis).
//
// Contract:
// - Reads the drawing, never changes it; answers an Edit with adds only and
//   a Polish message, or raises EditError.
// - centermark: one cross per new centre, in the order of the ids; a centre
//   met twice in one call (coordinates rounded to 6 decimals) or lying within
//   1e-6 of the midpoint of a line drawn in the "CENTER" linetype (its own,
//   any layer, visible or not) gets none; nothing new: CENTERMARK_NONE_MSG.
// - Two edges are parallel when the cross product of their unit directions
//   is below sin(PARALLEL_TOL_DEG).
// - Cheap and pure: the canvas previews the centre line under the cursor
//   with line_seg_at and centerline_geometry.
//
// Examples:
//   centermark_lines((30,25), 8, 3) -> (19,25)-(41,25), (30,14)-(30,36)
//   centerline_geometry((0,0),(100,0), (0,20),(100,20), 3) -> (-3,10), (103,10),
//       "linie równoległe, odstęp 20 mm"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/document.h"
#include "core/model/edit.h"

namespace vm::cadtools {

inline constexpr std::string_view AXIS_LINETYPE = "CENTER";
inline constexpr double CENTERMARK_EXT = 3.0;  // mm beyond the circle or the edges
inline constexpr double PARALLEL_TOL_DEG = 0.05;

inline constexpr std::string_view CENTERMARK_NONE_MSG = "Brak okręgów / łuków bez osi — wskaż otwór.";
inline constexpr std::string_view CENTERLINE_KIND_MSG =
    "Wskaż dwie linie (albo proste boki polilinii) — np. dwa boki pręta.";
inline constexpr std::string_view CENTERLINE_NO_STRAIGHT_MSG = "Ten obiekt nie ma prostych odcinków — wskaż linię.";
inline constexpr std::string_view CENTERLINE_SAME_MSG = "Wskazano dwa razy ten sam odcinek — kliknij drugą linię.";
inline constexpr std::string_view CENTERLINE_COLLINEAR_MSG =
    "Linie leżą na jednej prostej — oś między nimi nie istnieje. Wskaż drugą linię.";
inline constexpr std::string_view CENTERLINE_BEHIND_MSG =
    "Odcinki leżą po drugiej stronie wierzchołka — wskaż linie bliżej ich środka.";

// The two axis lines of a cross: for the directions angle and angle + 90
// degrees, a line through the centre reaching r + ext to either side (the
// first horizontal, left to right, at angle 0; the second bottom to top).
std::vector<EntityPtr> centermark_lines(Pt center, double r, double ext = CENTERMARK_EXT, double angle = 0.0,
                                        const std::string& layer = AXIS_LAYER);

// Crosses on the holes among ids; pick chooses the arc of a polyline (the one
// whose circle passes nearest it), without one a closed polyline is marked at
// the centre of its box.
Edit centermark(const Document& doc, const std::vector<int>& ids, double ext = CENTERMARK_EXT,
                std::optional<Pt> pick = std::nullopt);

struct CircleOf {
    Pt center;
    double r = 0.0;
};
// The centre and radius a cross marks on e (null: none): a circle or an arc;
// the polyline arc nearest the pick; a closed polyline's box centre with half
// its larger side.
std::optional<CircleOf> circle_of(const Entity* e, std::optional<Pt> pick);

// The straight edge of a line or polyline nearest p, as its ends in the
// object's direction (the first on a tie).
std::pair<Pt, Pt> line_seg_at(const Entity* e, Pt p);

struct CenterLine {
    Pt start;
    Pt end;
    std::string description;  // "linie równoległe, odstęp …" or "dwusieczna kąta …°"
};
// The axis between the edges a1 -> b1 and a2 -> b2; the picks say which arm
// of each edge from the vertex is meant (without them, the edge's farther end).
CenterLine centerline_geometry(Pt a1, Pt b1, Pt a2, Pt b2, double ext = CENTERMARK_EXT,
                               std::optional<Pt> p1 = std::nullopt, std::optional<Pt> p2 = std::nullopt);

// The axis between the edge of e1id at p1 and the edge of e2id at p2 (two
// sides of one polyline allowed, one side twice not).
Edit centerline(const Document& doc, int e1id, Pt p1, int e2id, Pt p2, double ext = CENTERMARK_EXT);

}  // namespace vm::cadtools
