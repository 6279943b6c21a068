// The selection by a left click or a window, as at idle: shared by the idle
// pointer (pointer_basic.cpp) and the commands that let the user select
// while they run (the array's selection stage).
#pragma once

#include <QtCore/qnamespace.h>

namespace vm::canvas {

class Canvas;

// Ends a selecting press on its release: the press position and the dragged
// window (`ptr.press_pos`, `ptr.drag_rect`) become a click selection (Shift
// adds, Ctrl flips) or a window selection, and are forgotten; nothing
// without a press.
void finish_click_select(Canvas& c, Qt::KeyboardModifiers mods);

}  // namespace vm::canvas
