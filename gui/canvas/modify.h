// The modify commands in the canvas (the ids of the engine's modify tools:
// trim, extend, offset, fillet, chamfer, break, divide, measure,
// centermark, centerline, circle_ttr, tangent, hatch, array).
// Their rules are toolkit-free (engine/modtools/: one host base, ModTool,
// and one file per tool or small group); this family starts them as engine
// tools through the tool host, which forwards presses, releases, moves and
// typed text, applies their answers (one undo step per edit, one macro per
// fence, deferred messages) and paints their previews.
//
// What the main window and the array tool call lives here, never in
// canvas.h:
// - `mod_opts`: the canvas's remembered options (every key of the modify
//   tools and of the array, with its start value), for the canvas's life.
// - `start_mod`: starts the command of an id (as `run` does after ending the
//   running command): the tool takes the preselection, `last_cmd` becomes
//   the command's primary alias.
// - `mod_state`: the option state the options bar shows (keys `whole`,
//   `polar`, `split`, `brk_point`, `tan_par`, `tan_ext`, `tan_trim`, the
//   running tool's `mod_val`, the hatch keys while hatch runs), re-read after
//   every prompt line.
// - `running_mod`: the running modify tool, or null.
// - The options bar's protocol (the array's fields, switches and commit,
//   and the one state the bar shows): `mod_param`, `mod_toggle`,
//   `mod_execute`, `optbar_state` (array.cpp, optbar_state.cpp).
// The push of an edit (`_mod_push`) and the end of a command with the
// selection emptied (`_mod_finish`) are answers of the engine base
// (ModTool::push, ModTool::finished).
//
// Example: run("divide") with one line selected -> "PODZIEL (punkty): liczba
// części (Enter = 4)  ·  T — punkty / tnij  [Esc — koniec]"; command("")
// -> the line divided into 4, one undo step "Podziel".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>
#include <QVariantMap>

#include "engine/modtools/array_tool.h"
#include "engine/modtools/mod_tool.h"

namespace vm::canvas {

class Canvas;

modtools::ModOpts& mod_opts(Canvas& c);
modtools::ModTool* running_mod(Canvas& c);
const modtools::ModTool* running_mod(const Canvas& c);
void start_mod(Canvas& c, std::string_view id);
QVariantMap mod_state(const Canvas& c);
// One option value as the options bar holds it (monostate: a null value).
QVariant option_variant(const tool::OptionValue& v);

// The running array tool, or null.
modtools::ArrayTool* running_array(Canvas& c);
const modtools::ArrayTool* running_array(const Canvas& c);

// `mod_param`: a field of the options bar edited (key, its text); true when
// the value was taken. Only while the array runs; a refused value changes
// nothing and shows nothing. "4x3" in `arr_cols` sets columns and rows and
// sends the array prompt after the event; any other taken value only
// repaints the preview.
bool mod_param(Canvas& c, const std::string& key, const std::string& text);
// `mod_toggle`: one of the switches `arr_gap`, `arr_fit`, `polar_between`,
// `polar_rot`, `polar_cw` set (none: flipped), whatever tool runs; when it
// changes, the running modify tool's prompt is shown again.
void mod_toggle(Canvas& c, const std::string& key, std::optional<bool> on = std::nullopt);
// `mod_execute`: the array's commit (Enter in a field, "Wykonaj ✓");
// nothing unless the array runs.
void mod_execute(Canvas& c);

// What the window's glue hands the options bar after every prompt: the
// state map (drawing options, the keep flags, `mod_state`, merged in that
// order), the active key ("dim:" + kind while dimensioning, "draw:square"
// for a rectangle in square mode, else the canvas's `tool`, empty when
// idle) and the dimension direction in force.
struct OptbarState {
    QVariantMap map;
    QString key;
    std::optional<double> dir;
};
OptbarState optbar_state(const Canvas& c);

}  // namespace vm::canvas
