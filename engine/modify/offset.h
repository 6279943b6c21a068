// Offset: a parallel copy of a line, circle, arc, ellipse or polyline at a
// distance d on the side of a given point.
//
// Why exact: the copy is cut by a machine, so arcs stay arcs (radius ± d)
// and corners of ordinary angles stay sharp (mitred), never a flattened
// buffer. Only corners so sharp that the mitre point would lie 25·d or more
// from the corner get an arc of radius d around it. A polyline is offset
// piece by piece and joined at the corners; when that fails or the result
// crosses itself in tight spots, the trimmed offset
// (engine/modify/offset_trimmed.h) takes over and may give several contours.
//
// Contract:
// - Reads the drawing, never changes it: `offset` answers an Edit whose adds
//   are the new entities (with the source's layer, colour and linetype) and
//   whose message is OFFSET_MSG_PREFIX + d (general form, six significant
//   digits, decimal comma) [+ " — " + note [+ " (N kontury)"]], or raises
//   EditError with the message for the prompt line.
// - The side point decides the side: a line offsets to the left of its
//   direction when the point is left of it or on it; a circle or arc grows
//   only when the point lies outside its circle; a closed polyline (closed
//   flag and more than one piece) goes inward exactly when the point lies
//   inside; an open one by the side of its piece nearest the point; an
//   ellipse inward when the point lies inside it.
// - An ellipse becomes an arc-fitted polyline within ELL_TOL of its true
//   offset; inward only while d stays below its smallest radius of
//   curvature.
// - A line whose ends coincide has no side: it is refused with
//   NO_OFFSET_MSG, as a point is.
//
// Example: a closed 100 x 50 rectangle offset by 5 with the side point
// outside gives a closed 110 x 60 rectangle, four vertices, no bulges:
// "Odsunięto o 5".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "core/model/edit.h"
#include "core/modify/entity_segs.h"
#include "core/modify/seg.h"

namespace vm::modify {

inline constexpr std::string_view OFFSET_MSG_PREFIX = "Odsunięto o ";
inline constexpr std::string_view TRIMMED_NOTE = "ciasne miejsca przycięte";
inline constexpr std::string_view DISTANCE_MSG = "Odległość musi być dodatnia.";
inline constexpr std::string_view NO_OFFSET_MSG = "Tego obiektu nie da się odsunąć.";
inline constexpr std::string_view RADIUS_MSG = "Odsunięcie do środka większe niż promień.";
inline constexpr std::string_view EMPTY_POLY_MSG = "Pusta polilinia.";
inline constexpr std::string_view ARC_VANISH_MSG = "Odsunięcie większe niż promień łuku — łuk zanika.";
inline constexpr std::string_view CONTOUR_VANISH_MSG = "Odsunięcie za duże — kontur zanika.";
inline constexpr std::string_view END_ARC_VANISH_MSG = "Odsunięcie za duże — łuk na końcu konturu zanika.";
inline constexpr std::string_view PIECE_VANISH_MSG = "Odsunięcie za duże — część konturu zanika.";
inline constexpr std::string_view ARC_PIECE_VANISH_MSG = "Odsunięcie za duże — łuk konturu zanika.";

// The new entities of one offset and the note for the message: empty for
// the exact offset, TRIMMED_NOTE when tight spots were trimmed.
struct OffsetResult {
    std::vector<EntityPtr> ents;
    std::string note;
};

Edit offset(const Document& doc, int eid, double d, Pt side);
// Every piece: for a polyline with d > 0 all contours, largest first;
// otherwise the one entity of offset_entity.
OffsetResult offset_entities(const Entity& e, double d, Pt side);
// One entity (the live preview): the direct offset, or a polyline's largest
// contour.
EntityPtr offset_entity(const Entity& e, double d, Pt side);
// The message of `offset` for a result.
std::string offset_message(double d, const OffsetResult& r);

// --- The polyline offset, step by step (for the tests) ----------------------

// A polyline's primitives and the signed offset: positive to the left of
// the direction of travel.
struct PolySide {
    std::vector<Seg> segs;
    double off = 0.0;
    bool closed = false;
};
PolySide offset_side(const Polyline& pl, double d, Pt side);
// The exact offset, else the trimmed one (one entity per contour).
OffsetResult offset_poly(const std::vector<Seg>& segs, double off, double d, bool closed, const Attrs& a);
// Per-piece offsets joined at the corners (mitre, or an arc of radius d at
// very sharp corners); EditError when a piece vanishes or turns back.
std::vector<Seg> offset_exact(const std::vector<Seg>& segs, double off, double d, bool closed);
EntityPtr offset_ellipse(const Ellipse& e, double d, Pt side);

// The primitive with its end (start) moved to p: a straight piece takes p;
// an arc keeps centre, radius and start (end) and sweeps to p's angle in its
// own direction, a sweep below 1e-9 becoming a full turn.
Seg set_end(const Seg& s, Pt p);
Seg set_start(const Seg& s, Pt p);
// Whether a chain crosses itself (neighbours may meet at their shared
// vertex, within 1e-6); chains of fewer than three pieces never do.
bool self_intersects(const std::vector<Seg>& segs, bool closed);

}  // namespace vm::modify
