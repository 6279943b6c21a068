// The trimmed offset of tight contours: the robust polyline offset that
// engine/modify/offset.h falls back on when the exact one fails (a piece
// vanishes or turns back) or crosses itself (narrow necks, small inner
// radii).
//
// How: every piece is offset on its own (an arc whose offset passes through
// its centre stays, turned half a turn), the pieces are joined at the
// corners (cut back where they overlap, an arc of radius d around the
// corner where they part), everything is cut at all mutual crossings and
// where it crosses the boundary of the zone within d of the source; only
// the pieces at least d from the source stay, and they are chained again
// into contours. Arcs stay arcs.
//
// Contract:
// - Pure functions on kernel primitives (core/modify/seg.h), any thread.
// - `offset_trimmed` answers the contours, possibly none: closed ones only
//   when they close, keep the source's orientation and enclose an area of at
//   least 1e-6, largest area first; open ones only when longer than
//   max(0.001, 0.05·d), longest first.
// - Cost: the crossings are looked for only between pieces whose boxes meet
//   (a sweep along x); the distance of a point to the source is asked of a
//   grid (SegIndex) of at most about 100 x 100 cells; loop removal stops
//   after 100 passes.
//
// Example: a closed contour of two 40 x 40 squares joined by a neck 4 wide,
// offset inward by 3: two closed contours, one per square, the larger first.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/modify/seg.h"

namespace vm::modify {

using Chain = std::vector<Seg>;

// The primitive moved sideways by off (positive to the left of its travel);
// an arc whose radius comes within 1e-9 of zero vanishes (no value), one
// whose offset passes through its centre becomes the arc of the absolute
// radius, started half a turn further on, with the same sweep.
std::optional<Seg> raw_offset_seg(const Seg& s, double off);

// A grid of primitives answering whether a point lies nearer than r to any
// of them. Each cell lists the primitives whose box covers it; the answer
// does not depend on the cell size (a cell below 1/512 of the extent is
// widened), only the work does.
class SegIndex {
public:
    SegIndex(std::vector<Seg> segs, double cell);
    // Whether some primitive lies nearer than r to p (strictly).
    bool closer_than(Pt p, double r);

private:
    // The cell of coordinate v along an axis starting at origin, clamped to
    // one cell beyond either end.
    long cell_of(double v, double origin, long count) const;

    std::vector<Seg> segs_;
    double cell_ = 1.0;
    double ox_ = 0.0, oy_ = 0.0;  // the corner of the pieces' box
    long nx_ = 0, ny_ = 0;
    std::vector<std::vector<std::uint32_t>> grid_;
    std::vector<std::uint32_t> seen_;  // the query that last tested each primitive
    std::uint32_t query_ = 0;
};

// The chain without the loops where it crosses itself: an open chain, or a
// closed one whose loop is the shorter part, loses the loop; a closed chain
// whose loop is the longer part keeps the loop alone. At most 100 passes.
Chain drop_loops(Chain chain, bool closed);
// Needless splits undone: consecutive straight pieces in one direction and
// consecutive arcs of one circle and one turning sense (under a full turn)
// become one piece.
Chain merge_pieces(const Chain& chain);

std::vector<Chain> offset_trimmed(const std::vector<Seg>& segs, double off, double d, bool closed);

}  // namespace vm::modify
