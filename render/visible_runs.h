// The parts of a polyline that can show in a box: the runs of consecutive
// segments that meet it.
//
// Why: the fast drawing strokes an entity's chords whole, but of a polyline
// of 10 000 vertices seen zoomed in, or through one band of an image drawn
// in bands, only a few chords reach the pixels. The toolkit's stroker works
// on every chord it is given (a dashed pen dashes every one of them), so
// those off the picture go before it sees them.
//
//   visible_runs(a zigzag of 9 points, a box around points 3 to 5)
//     -> one run: segments 2 to 5, entering segment 2 at t0, leaving
//        segment 5 at t1 (t of the segment's own length, 0 to 1)
#pragma once

#include <vector>

#include <QPointF>

#include "core/geom/types.h"

namespace vm::render_detail {

// Segments first..last (indices of their first points) of a polyline, one
// after another, each meeting the box; the run enters the box at t0 of
// segment `first` and leaves it at t1 of segment `last`.
struct Run {
    int first = 0;
    int last = 0;
    double t0 = 0.0;
    double t1 = 1.0;
};

// The part [t_in, t_out] of the segment a-b (t from 0 at a to 1 at b) that
// lies in the box (edges included); false when none does. A segment of
// one point lies in the box when its point does.
bool clip_segment(QPointF a, QPointF b, const Box& box, double& t_in, double& t_out);

// The runs of the polyline p[0..n) that meet the box, in order, into
// `runs` (replacing its contents). A polyline of fewer than two points has
// no segments and no runs.
void visible_runs(const QPointF* p, int n, const Box& box, std::vector<Run>& runs);

// Whether the point lies in the box (edges included).
inline bool in_box(QPointF q, const Box& b) {
    return q.x() >= b.xmin && q.x() <= b.xmax && q.y() >= b.ymin && q.y() <= b.ymax;
}

}  // namespace vm::render_detail
