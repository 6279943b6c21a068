// The picture of a library part for the library page's tree and preview:
// the entities fitted into w × h logical pixels on white, drawn at twice
// the size for sharp display on high-density screens, with the insertion
// point (the origin) marked by an orange cross.
//
//   Renderer r;
//   QImage icon = render_thumb(library::build(item), 28, 20, &r, false);
#pragma once

#include <QImage>
#include <QTransform>

#include "core/geom/types.h"
#include "core/library/library.h"

namespace vm {
class Renderer;
}

namespace vm::panels {

// Margin around the part, logical pixels.
inline constexpr double THUMB_MARGIN = 8.0;
// Half length of the origin cross's strokes, logical pixels.
inline constexpr int THUMB_CROSS = 5;
inline constexpr QRgb THUMB_INK = 0xFF3A3630;
inline constexpr QRgb THUMB_CROSS_COLOR = 0xFFC8410A;

// The transform that centres `box` in w × h with the margin, y upwards in
// the drawing and downwards on screen.
QTransform thumb_transform(const Box& box, int w, int h);

// A picture of 2w × 2h device pixels at a device pixel ratio of 2, white,
// with the entities in THUMB_INK 1.3 px wide; with `mark_origin` the box
// takes in the insertion point and the cross marks it: the origin, or
// `mark` (the picture is that of the part moved so that `mark` lies at the
// origin, without moving it). No entities: blank. One renderer may serve
// every picture (none: a new one is made).
QImage render_thumb(const library::Part& entities, int w, int h, Renderer* renderer = nullptr, bool mark_origin = true,
                    Pt mark = {0, 0});

}  // namespace vm::panels
