// Long patterned or wide polylines stroked in pieces, their dashes where a
// stroke of the whole object puts them.
//
// Why: the toolkit fills the stroke of one long dashed or wide polyline in
// a time that grows faster than its length (its rasterizer's pool
// overflows and the outline is gone through again band by band; a hundred
// jagged polylines of 10 000 vertices took five times as long whole,
// random long chords twelve times). So a polyline of more than
// PIECE_CHORDS chords goes in pieces of at most that many chords and about
// PIECE_PX device units, meeting at the middle of a chord, so that every
// corner and its join lies within one piece; each piece's pattern is moved
// on by the length before it.
//
//   StrokePieces s;
//   s.patterned(painter, dashed_pen, p, n, &visible_box, to_device, 1.0);
//     -> the runs of p that meet the box, each cut there, in pieces, the
//        dashes in phase with the whole polyline's
#pragma once

#include <cstddef>
#include <vector>

#include <QPointF>

#include "core/geom/types.h"
#include "render/visible_runs.h"

class QPainter;
class QPen;
class QTransform;

namespace vm::render_detail {

class StrokePieces {
public:
    static constexpr int PIECE_CHORDS = 64;
    static constexpr double PIECE_PX = 256.0;

    // Strokes q[0..m) with the pen's pattern moved on by `before` device
    // units (the length of the object before q[0]; the pattern's unit
    // being the cosmetic pen's width `w`, its length `period` units).
    // Leaves the painter's pen changed; answers the points handed to it.
    std::size_t run(QPainter& painter, const QPen& pen, const QPointF* q, int m, double before,
                    const QTransform& to_device, double w, double period);

    // A patterned polyline p[0..n): with a box, the runs of it that meet
    // the box, each cut to the box at its two ends; without, the whole.
    // Puts the pen back; answers the points handed to the painter.
    std::size_t patterned(QPainter& painter, const QPen& pen, const QPointF* p, int n, const Box* box,
                          const QTransform& to_device, double w);

private:
    std::vector<Run> runs_;          // the visible runs of one path
    std::vector<QPointF> run_pts_;   // a run cut to the visible box
    std::vector<QPointF> piece_pts_; // a piece of a long run
};

// The device length of the chord a-b through `to_device`.
double device_length(QPointF a, QPointF b, const QTransform& to_device);

}  // namespace vm::render_detail
