// The fast drawing's chords of an arc or a circle, worked out from its
// geometry instead of its flattened points.
#pragma once

#include <vector>

#include <QPointF>

namespace vm {

// The chords of chord_path (render/renderer.h) of geom::arc_points(cx, cy,
// r, a0, a1) at tolerance t (for |r| above 2 t), without making the arc's
// points or any array of them: the same points of the arc (to the bit),
// spaced alike, as many steps apart as keep within t. Appends to `out`.
void chord_arc(double cx, double cy, double r, double a0, double a1, double t, std::vector<QPointF>& out);

}  // namespace vm
