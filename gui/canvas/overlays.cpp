// The contour overlays: the fill of closed contours under the drawing and
// the marks of open ends over it. Both show the contour check of part
// analysis, which the program does not have yet: until it does, the steps
// are in the paint order and draw nothing, and the commands "check" and
// "fill" only ask the main window to toggle its view actions.
#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"

namespace vm::canvas {

void install_overlays(Registry& r) {
    r.on_paint(PAINT_FILL, [](Canvas&, QPainter&) {});
    r.on_paint(PAINT_CHECK, [](Canvas&, QPainter&) {});
}

}  // namespace vm::canvas
