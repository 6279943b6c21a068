// What the canvas shows and asks of a running drawing tool, toolkit-free:
// its cursor rule (it always snaps; the last point of a line or polyline is
// the base of perpendicular and tangent snaps; its own points compete with
// the snap), its preview as data (crosses at the picked points, the figure
// at the cursor, the rubber line with its label, the label alone at the
// cursor, the value boxes) and the rules of the value fields' typing (the
// prompt while a field is typed, which texts store nothing, which values a
// field refuses).
//
// Example: line with (0,0) picked, cursor (30,40), dynamic input on:
//   draw_preview(...) -> marks {(0,0)}, ghosts {Line (0,0)-(30,40)},
//     rubbers {(0,0)-(30,40) ""}, boxes {"Długość" "50", "Kąt" "53,13" °}
//   dyn_prompt(t, 0) -> "LINIA: wpisz długość  ·  Tab — następne pole  ·
//     Enter — gotowe  ·  Esc — wróć do myszy"
//   field_refusal("len", 0) -> "Wymiar nie może być zerowy."
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/draw/draw_tool.h"
#include "engine/tool.h"

namespace vm::draw {

// The characters that, typed on the drawing, open the first field.
inline constexpr std::string_view DYN_START_CHARS = "0123456789.,-=";

// The value fields as the canvas types into them.
struct DynView {
    bool on = true;    // dynamic input on
    int idx = -1;      // the field being typed into (in dyn_keys order); -1 none
    std::string text;  // its text
    bool fresh = true;
};

tool::CursorRule cursor_rule(const DrawTool& t);

// `cur` is the tool cursor point (before the locks); `polar`: a polar ray
// shows for it.
tool::Preview draw_preview(const DrawTool& t, Pt cur, const DynView& dyn, bool polar);

// The box of one value field: its value as the drawing tools write numbers,
// the typed text and its freshness when it is the field being typed; an
// angle field ("ang") stands before its point.
tool::ValueBox value_box(const DynField& f, bool active, const std::string& text, bool fresh);

// "{name}: wpisz {label}{next}  ·  Enter — gotowe  ·  Esc — wróć do myszy",
// the label lower-cased (Polish letters and Ø too).
std::string dyn_prompt(const DrawTool& t, int idx);

// A field's text that stores nothing: empty (after trimming) or only "-",
// ",", "." or "=".
bool field_blank(std::string_view text);
// Whether field `key` holds an angle (degrees), not a length.
bool angle_field(std::string_view key);
// The refusal of a value typed into field `key`, or none: a length beyond
// the drawing's range (BEYOND_RANGE), zero in a size field, a sweep of zero
// or a full turn.
std::optional<std::string> field_refusal(std::string_view key, double v);

}  // namespace vm::draw
