// The drawing commands in the canvas (ids "draw:" + kind): the drawing tool
// (engine/draw/) runs as an engine tool through the tool host, so Esc and
// another command finish it (an open polyline is kept) and the error
// recovery drops it; every result is applied by the one DrawHost on the
// tab's undo stack (one step per result that adds entities, U takes back
// only the tool's own newest step). This family adds what the canvas does
// around it: the layer for new objects, the typed-text route (an alias at
// the first point starts that command), and the dynamic input's keyboard
// side (opening a field by typing or Tab, typing a value or a calculator
// expression, Tab to the next field, Enter, Esc back to the mouse, handing
// text that is no value to the command line).
//
// What the main window calls lives here, never in canvas.h.
//
// Example: run("draw:line"), click (0,0), move to (30,40), key "5", Enter
//   -> a line (0,0)-(3,4) pushed as "Linia (1)", the tool waits for the
//   next point.
#pragma once

#include <string>
#include <string_view>

#include "engine/draw/draw_tool.h"

namespace vm::canvas {

class Canvas;

// The typing state of the value fields (`dyn_idx`, `dyn_text`,
// `dyn_fresh`, `dyn_auto`): `idx` in the tool's dyn_keys order; a fresh or
// refused text stands selected (draw::FieldText).
struct DynState : draw::FieldText {
    bool auto_open = false;  // opened by typing on the drawing, not by Tab
};

// The running drawing tool (`draw`), or null.
draw::DrawTool* running_draw(Canvas& c);
const draw::DrawTool* running_draw(const Canvas& c);
// The options shared by the canvas's drawing tools (`draw_opts`).
draw::DrawOptions& draw_opts(Canvas& c);
const DynState& dyn_state(const Canvas& c);

// The layer for new objects (draw::current_layer of the tab's document).
std::string current_layer(Canvas& c);
// The layer becomes the current one and the running tool's; a name the
// drawing has no layer of changes nothing.
void set_draw_layer(Canvas& c, const std::string& name);

// `start_draw`: kind is the text after "draw:" in a command id.
void start_draw(Canvas& c, std::string_view kind);

// Dynamic input.
bool dyn_active(const Canvas& c);
bool dyn_tab(Canvas& c, bool back = false);
// Tab in the command line: a number or an expression becomes the open (or
// first) field's text, then dyn_tab; the command line clears its text when
// the answer is true.
bool dyn_take_text(Canvas& c, const std::string& text);
bool dyn_start(Canvas& c, const std::string& ch);
void dyn_enter(Canvas& c);
// Closes any open field (F12, a new tool, a result applied).
void dyn_close(Canvas& c);

}  // namespace vm::canvas
