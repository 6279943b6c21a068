// Copy, cut, copy with a base point and paste of drawing objects through
// the system clipboard (the clipboard text of core/edit/clip.h, UTF-8 under
// clip::MIME as the only format, so objects travel between tabs and running
// windows), and the insert command that places prepared entities at the
// cursor: a paste at the cursor (one placement), the parts library and the
// text tool (a placement per click until Esc).
//
// The main window's clipboard actions call these; the canvas shows every
// result in the prompt line.
//
// Example: select two lines, clip_copy, clip_paste, type 200;100 ->
//   "Wklejono 2 obj. w (200; 100) — zostały zaznaczone (M — przesuń, Delete — usuń)",
//   one undo step "Wklej (2)", the copies selected.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/model/entities.h"

namespace vm {
class SettingsScope;
}

namespace vm::canvas {

class Canvas;

bool clip_copy(Canvas& c);
bool clip_cut(Canvas& c);
void start_copybase(Canvas& c);
// Whether the system clipboard holds drawing objects (no canvas needed).
bool clip_available();
// `orig`: in place, else at the cursor through the insert command.
bool clip_paste(Canvas& c, bool orig = false);

// Starts placing `ents` (local: the insertion point is the origin). `keep`:
// the copies keep their layer, colour and linetype; `once`: one placement
// ends the command (a paste); `ids`: the source id of each entity;
// `scope`: what the flow changed of the drawing's settings before (a paste's
// layers), carried by the first placement (engine/commands/settings_scope.h).
void start_insert(Canvas& c, std::vector<EntityPtr> ents, std::string name, bool keep = false, bool once = false,
                  std::vector<int> ids = {}, std::shared_ptr<SettingsScope> scope = nullptr);

}  // namespace vm::canvas
