// The one painter of the running commands' previews (engine/preview.h):
// marks, ghost entities, circles, rubber lines and notes in one pass, the
// value boxes in a later pass of the frame (over the snap marker). Ghosts
// of many entities are drawn once into an image at the view's scale and the
// image follows the cursor.
#pragma once

#include <vector>

#include "engine/preview.h"

class QPainter;

namespace vm::canvas {

class Canvas;

void paint_preview(Canvas& c, QPainter& p, const tool::Preview& pv);
void paint_boxes(Canvas& c, QPainter& p, const std::vector<tool::ValueBox>& boxes);
// Drops the image that large ghosts are drawn from (a placement ended).
void forget_ghost_image(Canvas& c);

}  // namespace vm::canvas
