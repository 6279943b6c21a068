// Automatic dimensioning of one recognised part, the way a workshop drawing
// does it: chains of the positions of holes, slots, ribs and inner
// cut-outs below and left of the part with the overall sizes in the next
// row, one callout per group of equal holes, outline arcs and slots.
//
// Why: a detail drawing of every position must be dimensioned without
// manual work, readable on paper whatever the part's size (all offsets are
// paper millimetres times k) and following later edits (every dimension is
// bound to characteristic points of the part's entities).
//
// Contract:
// - Builds new Dimension records and returns them; changes neither the part
//   nor the document. Every collision test goes to the placer
//   (core/analysis/autoplace.h), which lives for one call.
// - Order of the result: rows below the part, rows left of it, then one
//   callout per group (circular holes by descending radius, outline arcs by
//   ascending radius, slots in order of first appearance).
// - A chain whose labels overlap falls back to baseline dimensions (at most
//   MAX_BASE stations); longer rows of equal features at equal pitch get
//   "n× pitch (=<>)" spans. Every iteration follows the part's lists or a
//   stable sort, so the result is deterministic.
// - Bindings hold the entity object that `get` returned until
//   finalize_assoc turns them into ids (once both are in a document).
// - A part without a body has no outline to measure from: no dimensions.
//
// Example (a plain 200 x 100 plate, k = 1):
//   auto dims = auto_dimension(get, part, 1.0);
//   dims[0]->display_text() == "200"   // loc.y == y0 - 10
//   dims[1]->display_text() == "100"   // loc.x == x0 - 10
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/analysis/parts.h"
#include "core/model/dimension.h"

namespace vm::autodim {

inline constexpr double ROW0 = 10.0;     // paper mm x k: first row from the part's box
inline constexpr double ROW_STEP = 7.0;  // paper mm x k: between rows
inline constexpr double LEADER = 8.0;    // paper mm x k: Ø or R label from its circle
inline constexpr double FEAT_GAP = 6.0;  // paper mm x k: slot dimension line from the slot
inline constexpr double MERGE = 0.01;    // world mm: one station; edge margin; smallest pitch
inline constexpr int MAX_CHAIN = 14;
inline constexpr int MAX_BASE = 8;
inline constexpr double PITCH_TOL = 0.01;
inline constexpr int MIN_RUN = 3;

using Getter = std::function<EntityPtr(int id)>;
using DimPtr = std::shared_ptr<Dimension>;

std::vector<DimPtr> auto_dimension(const Getter& get, const analysis::Part& part, double k, Pt offset = {0.0, 0.0},
                                   std::shared_ptr<dimstyle::DimStyle> style = nullptr);

// Bindings to entity objects become id bindings when the entity has an id
// above 0 and are removed otherwise; id bindings stay.
void finalize_assoc(const std::vector<DimPtr>& dims);

}  // namespace vm::autodim
