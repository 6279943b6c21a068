// The transform commands in the canvas: move, copy, rotate, scale, mirror
// and stretch (the rules are engine/xform/). This family starts them, hands
// them the clicks, typed text and keys (the distance and angle fields at
// the cursor take keys before any other handling), keeps what they share
// between commands (the keep flags, the fields' typing state) and paints
// what the preview data does not carry: the stretch window with its moving
// points.
//
// What the main window calls lives here, never in canvas.h.
//
// Example: select 1 2 3, run("move"), click (0,0), move to (30,40), key "5",
//   key "0", Enter -> the three objects move by (30, 40), one undo step
//   "Przesuń (3)", "Przesunięto 3 obj. o (30,00; 40,00)".
#pragma once

#include <string>

#include "engine/xform/xd_fields.h"
#include "engine/xform/xf_tool.h"

namespace vm::canvas {

class Canvas;

// The running transform command, or null.
const xform::XfTool* running_transform(const Canvas& c);
// The typing state of the distance and angle fields.
const xform::XdFields& xd_state(const Canvas& c);

// The options bar's "Przesuń / Kopiuj / Rozciągnij o wektor": the running
// move, copy or stretch commits the displacement (dx, dy) at once; ignored
// by any other command, without a selection, or while stretch picks its
// window.
void apply_vector(Canvas& c, double dx, double dy);

// Whether the distance and angle fields are on (`_xd_on`): dynamic input
// on, move, copy or stretch waiting for its second point.
bool xd_on(const Canvas& c);
// Tab (back: Shift+Tab) for the fields; true when used.
bool xd_tab(Canvas& c, bool back = false);
// Tab in the command line with its text: a number or an expression locks
// the distance and opens the angle field; any other text only steps the
// fields. True when used: the command line then clears itself.
bool xd_take_text(Canvas& c, const std::string& text);

// The options remembered for later commands of the tab.
bool xf_keep(const Canvas& c);      // rotate and scale add the result as copies
bool mirror_keep(const Canvas& c);  // mirror keeps the source objects

}  // namespace vm::canvas
