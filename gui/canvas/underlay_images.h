// The decoded pictures of a canvas's underlays, kept per file for the
// canvas's life (underlay_paint.cpp decodes a missing one at its first
// paint). A picture decoded elsewhere (the read of the drawing or of the
// picture itself, on its own thread) is handed in here, so that the first
// paint does not decode it again on the window's thread.
#pragma once

#include <QImage>

#include <string>

namespace vm::canvas {

class Canvas;

// Keeps `image` (null: the file cannot be read) as the picture of `path`.
void keep_underlay_image(Canvas& c, const std::string& path, QImage image);

}  // namespace vm::canvas
