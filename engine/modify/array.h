// Arrays and holes on a circle: rectangular arrays of copies in columns and
// rows, polar arrays of copies around a centre, and a ring of equal holes on
// a pitch circle (flanges, discs, base plates).
//
// Contract:
// - Reads the drawing, never changes it. The arrays answer an Edit (the
//   clones as adds, for a polar array with a new pitch diameter the moved
//   sources as changes) and a remap list: one map per copy, in the order the
//   copies are made, from each source id to its clone in that copy. EditCmd
//   uses it so that a dimension copied with its geometry stays bound to the
//   copied geometry and loses the links to geometry outside the selection.
// - rect_steps, polar_step and holes_on_circle run on every repaint of the
//   array preview: cheap, no side effects.
// - A request that cannot be carried out raises EditError with the complete
//   Polish sentence; numbers in messages go through num::shown(v, 3).
// - Angles in degrees, counter-clockwise positive; millimetres.
//
// Examples:
//   rect_steps({20, 10}, 5, 1, 400, 0, false, true)   -> (100, 0)
//   rect_steps({20, 10}, 3, 2, -30, 15, true)         -> (-50, 25)
//   polar_step(4, 30, true, true)                     -> (-30, -90)
//   array_rect(doc, ids, 100, 51, 10, 10)             -> EditError "Za dużo elementów (5100) — ..."
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/model/document.h"
#include "core/model/edit.h"
#include "core/modify/entity_segs.h"

namespace vm::modify {

// One map per copy: source id -> its clone in that copy.
using ArrayRemaps = std::vector<std::map<int, EntityPtr>>;

struct ArrayResult {
    Edit edit;
    ArrayRemaps remaps;
};

// The union of the boxes of the ids that exist, or none.
std::optional<Box> sel_bbox(const Document& doc, const std::vector<int>& ids);

// Centre-to-centre steps (dx, dy) from the option fields; size = (width,
// height) of the selection. fit: the value is the whole length (from centre
// to centre, or with gap from outer edge to outer edge); gap without fit: the
// value is the clearance between neighbours' edges.
std::pair<double, double> rect_steps(Pt size, int nx, int ny, double vx, double vy, bool gap = false,
                                     bool fit = false);

// nx columns and ny rows (the selection counted), steps dx, dy; the grid is
// turned by `angle` about the origin, the copies are not. Every id must exist.
ArrayResult array_rect(const Document& doc, const std::vector<int>& ids, int nx, int ny, double dx, double dy,
                       double angle = 0.0);

// (step, total) in degrees: value is the angle between neighbours (between),
// else the fill angle (360 shares the circle among n); cw negates.
std::pair<double, double> polar_step(int n, double value, bool between = false, bool cw = false);

// n elements (the selection counted) about center. Without step, the step
// comes from polar_step(n, total, cw = total < 0). With radius (half the
// pitch diameter) the sources first move along the radius onto that circle.
// rotate = false keeps the copies' orientation. ids must exist, non-empty.
ArrayResult array_polar(const Document& doc, const std::vector<int>& ids, Pt center, int n, double total = 360.0,
                        bool rotate = true, std::optional<double> step = std::nullopt,
                        std::optional<double> radius = std::nullopt);

// n circles of diameter d on the pitch diameter pcd, the first at a0 degrees,
// each with the attributes a.
std::vector<EntityPtr> holes_on_circle(Pt center, double pcd, int n, double d, double a0 = 0.0,
                                       const Attrs& a = {});

}  // namespace vm::modify
