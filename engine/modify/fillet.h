// Fillet and chamfer: the corner between two picked objects, or at a vertex
// of a polyline, replaced by a tangent arc of radius a (fillet) or by a
// straight cut a along the first arm and b along the second (chamfer).
//
// Contract:
// - Reads the drawing, never changes it; answers an Edit (core/model/edit.h) with
//   the objects' new states and the added arc or cut line (the first
//   object's layer, colour and linetype), or raises EditError with the
//   message for the prompt line. b defaults to a.
// - Pairings: two lines (fillet and chamfer; each line is extended or cut
//   back to its tangent or cut point, the part beyond the corner on the side
//   away from the pick goes); two neighbouring edges of one polyline (its
//   vertex list changes; fillet also beside arc edges); for fillet any two of
//   line, arc and circle (a circle stays whole). Radius 0 and chamfer 0 x 0
//   close the corner sharply (two lines, or a polyline left as it is).
// - A line without length has no direction: a fillet refuses it as an object
//   it cannot round (FILLET_KIND_MSG).
// - Whole mode (corner_whole) does every vertex of a polyline that fits,
//   from the last to the first, and counts those it skipped.
//
// Example: lines (-10,0)-(20,0) and (0,-10)-(0,20) picked at (15,0) and
// (0,15), fillet 5: (20,0)-(5,0), (0,20)-(0,5), the quarter arc around (5,5)
// from 180 to 270 degrees, "Zaokrąglono.".
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "core/model/edit.h"
#include "engine/modify/fillet_segs.h"

namespace vm::modify {

enum class CornerMode { Fillet, Chamfer };

inline constexpr std::string_view CORNER_PICK_MSG = "Wskaż dwa obiekty.";
inline constexpr std::string_view CORNER_ADJACENT_MSG = "Wskaż dwie SĄSIEDNIE krawędzie polilinii.";
inline constexpr std::string_view CHAMFER_KIND_MSG = "Fazować można dwie linie (albo krawędzie polilinii).";
inline constexpr std::string_view FILLET_ZERO_MSG = "Promień 0 działa tylko dla dwóch linii.";
inline constexpr std::string_view PARALLEL_MSG = "Linie są równoległe.";
inline constexpr std::string_view NO_CORNER_MSG = "Linie są równoległe/współliniowe — brak narożnika.";
inline constexpr std::string_view TOO_BIG_LINES_MSG = "Promień / faza za duża dla tych linii.";
inline constexpr std::string_view TOO_BIG_EDGES_MSG = "Promień / faza za duża dla tych krawędzi.";
inline constexpr std::string_view CHAMFER_ARC_MSG = "Narożnik z łukiem — fazować można narożniki dwóch prostych.";
inline constexpr std::string_view SMOOTH_MSG = "Gładkie przejście — tu nie ma narożnika.";
inline constexpr std::string_view ARC_TOO_BIG_MSG = "Promień za duży dla tych krawędzi.";
inline constexpr std::string_view WHOLE_KIND_MSG = "Opcja P działa na polilinii (np. prostokąt).";
inline constexpr std::string_view WHOLE_NONE_MSG = "Żaden narożnik się nie zmieścił (za duży promień/faza?).";
inline constexpr std::string_view CLOSED_MSG = "Narożnik domknięty.";

// "Zaokrąglono" or "Sfazowano": the verb of the messages.
std::string_view corner_word(CornerMode mode);

// The corner between two picked objects (p1, p2: the picks).
Edit corner(const Document& doc, int e1id, Pt p1, int e2id, Pt p2, CornerMode mode, double a,
            std::optional<double> b = std::nullopt);

// Every vertex of polyline eid that fits.
Edit corner_whole(const Document& doc, int eid, CornerMode mode, double a, std::optional<double> b = std::nullopt);

// The vertices of e with vertex k filleted or chamfered (k: an inner vertex of
// an open polyline, any vertex of a closed one). The chamfer's a runs along
// the edge towards the previous vertex, b towards the next.
std::vector<Vertex> corner_polyline(const Polyline& e, std::size_t k, CornerMode mode, double a, double b);

struct CornerAll {
    std::vector<Vertex> vertices;
    int done = 0;
    int skipped = 0;
};
CornerAll corner_all(const Polyline& e, CornerMode mode, double a, double b);

}  // namespace vm::modify
