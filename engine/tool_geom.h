// Geometry the interactive tools share (tracking, the angular dimension).
//
//   line_intersection({0,0},{1,0},{5,-1},{5,1}) -> (5, 0)
//   parallel lines (|cross of the directions| < 1e-12) -> none
#pragma once

#include <cmath>
#include <optional>

#include "core/geom/types.h"

namespace vm::tool_geom {

// Where the infinite line through a1, a2 meets the one through b1, b2.
inline std::optional<Pt> line_intersection(Pt a1, Pt a2, Pt b1, Pt b2) {
    const Pt da = a2 - a1, db = b2 - b1;
    const double cross = da.x * db.y - da.y * db.x;
    if (std::abs(cross) < 1e-12) return std::nullopt;
    const Pt w = b1 - a1;
    const double t = (w.x * db.y - w.y * db.x) / cross;
    return a1 + da * t;
}

}  // namespace vm::tool_geom
