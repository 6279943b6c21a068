// Placing prepared entities at a point: a paste at the cursor, a part of the
// parts library, a new text. The entities are local (the insertion point is
// the origin); every placement turns clones about the origin, moves them to
// the point and gives them their layer, colour and linetype, remembering
// which source id each clone copies so that copied dimensions stay on the
// copied geometry. Toolkit-free: the canvas's insert command (gui/canvas/
// insert.cpp) reads typed entries and places through this.
//
// Example:
//   read_entry(" <-90 ") -> {Angle, 270}     read_entry("ob") -> {Turn}
//   read_entry("<abc")   -> {Refused, "Podaj kąt, np. <30"}
//   place({Line (0,0)-(10,0)}, {7}, 90, (5, 5), style) -> Line (5,5)-(5,15)
//     on style.layer, remap {7 -> the clone}
//   place(..., (1e308, 0), ...) -> none (a coordinate leaves the number range)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/colors.h"
#include "core/model/entities.h"
#include "engine/commands/entity_cmds.h"

namespace vm::insert {

struct Entry {
    enum class Kind { End, Turn, Angle, Point, Refused };
    Kind kind = Kind::End;
    double angle = 0.0;  // Angle: the new rotation, in [0, 360)
    Pt p;                // Point
    std::string msg;     // Refused
};

// An entry typed while inserting, read upper-cased with every blank removed:
// empty ends the command; R, O or OB turn by 90°; "<" and a number set the
// rotation (modulo 360); anything else is a point (x;y or x,y).
Entry read_entry(std::string_view text);

// The rotation after a quarter turn, in [0, 360).
double turned(double rot);

// Attributes of the copies. Unless `keep`: a dimension goes to `dim_layer`
// with its own colour and linetype, any other entity to `layer` with
// `color` and `linetype`.
struct Style {
    bool keep = false;
    std::string layer = "0";
    std::string dim_layer = "WYMIARY";
    colors::Color color = 7;
    std::optional<std::string> linetype;
};

struct Placed {
    std::vector<EntityPtr> ents;
    Remap remap;  // source id (>= 0) -> its clone
};

// Clones of `local` turned by `rot` degrees about the origin and moved to
// `at`; ids[i] is the source id of local[i] (its own id when the list is
// shorter). None when a clone would lie beyond the drawing's range
// (MAX_DRAWING_MM): nothing is placed.
std::optional<Placed> place(const std::vector<EntityPtr>& local, const std::vector<int>& ids, double rot, Pt at,
                            const Style& style);

// The prompt while inserting: a paste (`once`) or a repeated insertion.
std::string prompt(std::size_t n, std::string_view name, double rot, bool once);

inline constexpr std::string_view ANGLE_HELP = "Podaj kąt, np. <30";
inline constexpr std::string_view POINT_HELP = "Podaj punkt jako x,y — albo R (obróć), <kąt, Esc.";
inline constexpr std::string_view OUT_OF_RANGE = "Tu obiekty wyszłyby poza zakres współrzędnych — wskaż inny punkt.";

}  // namespace vm::insert
