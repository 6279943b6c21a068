// The dimension commands in the canvas (ids "dim:" + kind): the dimension
// tool (engine/dim/) runs as an engine tool through the tool host; this
// family starts it, hands it clicks and typed text, keeps the canvas's
// `dim_confirm` (the id of the dimension waiting for confirmation, which
// the command dispatch reads) and asks the main window for a leader's text
// (the signal `leader_text_requested`, answered by `leader_finish`).
//
// The fields that outlive the tool (kind, direction preference and the one
// in force, driving, leader mark and text) are this family's own state;
// what the main window calls lives here, never in canvas.h.
//
// Example: run("dim:linear"), click the middle of a line, type 15 ->
//   "Wymiar (1)" pushed, dim_confirm = its id, the dimension selected.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/dim/dim_tool.h"

namespace vm::canvas {

class Canvas;

// `start_dim`: kind is the text after "dim:" in a command id.
void start_dim(Canvas& c, std::string_view kind);
// The running dimension tool, or null.
dimtool::DimTool* running_dim(Canvas& c);
const dimtool::DimTool* running_dim(const Canvas& c);

// `set_dim_direction`: none (automatic), 0 (always horizontal) or 90
// (always vertical), kept as the preference and as the direction in force,
// with its message; any other value changes nothing.
void set_dim_direction(Canvas& c, std::optional<double> angle);
// `leader_finish`: the pending leader completed with the leader dialog's
// text and end mark ("arrow", "dot", "none"); none for the text when the
// dialog was cancelled. Answers the new leader's id; none when nothing was
// pending, the tool changed, or the text was empty.
std::optional<int> leader_finish(Canvas& c, std::optional<std::string> text,
                                 std::optional<std::string> mark = std::nullopt);

// `dim_kind`: the kind of the running or last dimension tool ("linear" ...).
std::string_view dim_kind(const Canvas& c);
// `dim_force_angle`: the direction in force (none, 0 or 90), for the options bar.
std::optional<double> dim_force_angle(const Canvas& c);
// `dim_drive`: whether a value typed for a placed dimension drives the
// geometry; the main window sets it from its menu switch.
bool dim_drive(const Canvas& c);
void set_dim_drive(Canvas& c, bool on);
// The remembered fields themselves (leader mark and text ...).
const dimtool::Memory& dim_memory(const Canvas& c);

}  // namespace vm::canvas
