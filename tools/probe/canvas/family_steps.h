// The canvas driver's steps of the drawing, clipboard and insert families:
// `layer NAME` (set_draw_layer), `clip copy|cut|paste|orig|base` (the five
// calls of the window's clipboard actions), `insert FILE [NAME]` (repeated
// placement of a clipboard-JSON file's entities, their coordinates local
// with the insertion point at the file's origin, their ids as source ids,
// as the parts library and the text tool start it; NAME defaults to the
// file's name without its extension).
#pragma once

#include "tools/probe/canvas/script.h"

namespace vm::canvas {
class Canvas;
}

namespace vm::probe {

void play_family_step(canvas::Canvas& c, const canvas_script::Step& st);

}  // namespace vm::probe
