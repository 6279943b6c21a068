// Merge contours: the selected lines, arcs, circles and polylines become the
// outer outlines of the shapes they form. Every piece with material on both
// sides (a line inside the shape) goes; the rest becomes closed polylines of
// true arcs and straight segments (or circles), and loose tails stay as open
// polylines, lines or arcs. Each group of pieces that touch or cross is
// handled by itself, so a hole lying wholly inside a sheet stays a hole.
//
// Contract:
// - Toolkit-free; reads the entities, changes nothing. GEOS only decides
//   which pieces have material on both sides (on flattened copies); every
//   output curve is built from the exact kernel primitives.
// - Ellipses, texts, dimensions, points and hatches are skipped and counted;
//   an entity with a non-finite coordinate takes no part (it is counted as
//   skipped), and the grid keys of huge coordinates are clamped before they
//   become integers.
// - summary() is the one-line report for the prompt line.
//
// Example: two circles of radius 10 at (0,0) and (50,0) and the two lines
// tangent to both -> one closed polyline of 2 arcs and 2 straight segments,
// "SCAL KONTURY: 4 obj. → 1 kontur zamknięty · usunięte fragmenty w środku: 3".
#pragma once

#include <string>
#include <vector>

#include "core/model/entities.h"

namespace vm::merge {

inline constexpr double SNAP = 0.01;       // node radius and grid cell, box slack, on-piece distance
inline constexpr double SIDE = 0.01;       // probe distance from a piece's midpoint
inline constexpr double SAG = 0.001;       // chord sagitta of the region test
inline constexpr double MIN_PIECE = 1e-6;  // shorter primitives and pieces are dropped

struct MergeResult {
    std::vector<EntityPtr> adds;  // in creation order
    std::vector<int> removes;     // replaced input ids, in input order
    int n_closed = 0;
    int n_open = 0;
    int n_inner = 0;
    int n_input = 0;
    int n_untouched = 0;
    int skipped = 0;

    bool empty() const { return adds.empty(); }
    std::string summary() const;
};

// ents in the caller's order (the canvas: its selection sorted by id).
MergeResult merge_contours(const std::vector<const Entity*>& ents);

}  // namespace vm::merge
