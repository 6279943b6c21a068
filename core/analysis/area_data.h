// The read-only answers about a selection that the inquiry commands give in
// the prompt line: its net area with the holes subtracted (also the source
// of the calculator page's sheet mass), the area report, and the summary of
// the selection (types, box, line length, layers, the one object's rows).
//
// Why: a price is made from the net area of the parts; the contour check's
// rings approximate arcs by chords, so a ring that is one circle, closed
// polyline or full ellipse takes that object's exact area and perimeter.
//
// Contract:
// - Nothing here changes the drawing. Measured objects (`measured_ids`) are
//   the given ids that exist, less dimensions and plain texts; laser texts,
//   points and hatches count (the last two without length).
// - `area_data` runs the contour check (core/analysis/check.h) on exactly the
//   measured objects, keeps the rings of four points or more, gives each its
//   shoelace area and perimeter, replaces them by an exact object's when that
//   object's box lies within 0.001 × the ring's larger side + 0.001 mm of the
//   ring's on all four sides and its exact area is within 2 % + 1e-6 of the
//   ring's (the first such object in id order), and nests by parity: a ring
//   whose representative point lies in an odd number of larger rings is a
//   hole. Both searches go through trees (no pair of rings is compared
//   blindly). When the nesting cannot be made (GEOS refuses a ring) the net
//   area is the plain sum and no ring is a hole.
// - Numbers of the texts: `fmt_value` (half up, trailing zeros cut, decimal
//   comma).
//
// Example (a closed 100 × 50 polyline with a Ø10 circle inside):
//   area_report(doc, {1, 2}) ==
//   "Pole netto = 4921,46 mm² (0,0049 m²)  ·  konturów: 2 (otworów 1)  ·  "
//   "obwód konturów = 331,42 mm  ·  długość cięcia = 331,42 mm"
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/model/entities.h"

namespace vm {
class Document;
}

namespace vm::analysis {

// The net area record; no value when the selection holds no measured object.
struct AreaData {
    double net = 0.0;  // mm², holes subtracted
    int rings = 0;     // closed contour rings found
    int holes = 0;     // rings that are holes
    double per = 0.0;  // summed perimeter of all rings, mm
    double cut = 0.0;  // summed length of all measured objects, mm
    int open = 0;      // open ends found by the contour check
};

// (area, perimeter) of the polygon through the points, closed by its last
// side: the absolute shoelace area and the sum of the n sides.
std::pair<double, double> polygon_area(std::span<const Pt> pts);
// The length of one object for the inquiry: its exact length (arcs, circles,
// polylines with bulges), the outlines of a laser text, 0 for what has none.
double measured_length(const Entity& e);
// (area, perimeter) of a circle, a closed polyline of two vertices or more
// (bulges as circular segments) or a full ellipse (Ramanujan's second
// formula for the perimeter); no value for anything else.
std::optional<std::pair<double, double>> exact_closed(const Entity& e);

// The given ids that exist, less dimensions and plain texts, ascending.
std::vector<const Entity*> measured_ids(const Document& doc, const std::set<int>& ids);
std::optional<AreaData> area_data(const Document& doc, const std::set<int>& ids);
// What the calculator page's mass takes from a selection: the net area and
// the note "konturów {rings}[, otworów {holes}][ · uwaga: {open} otwartych
// końców (SPR)]"; none without a selection, a measured object or a ring.
struct CalcArea {
    double net = 0.0;
    std::string note;
};
std::optional<CalcArea> calc_area(const Document& doc, const std::set<int>& ids);
// "POLE: …" when nothing counts, the no-ring answer, or "Pole netto = …".
std::string area_report(const Document& doc, const std::set<int>& ids);
// "INFO: nic nie zaznaczono." or "Zaznaczone: n (…)  ·  gabaryt …  ·  …".
std::string list_report(const Document& doc, const std::set<int>& ids);

}  // namespace vm::analysis
