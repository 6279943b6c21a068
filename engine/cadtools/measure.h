// Measure: point markers every given distance along a picked object, counted
// from the end nearer the pick.
//
// Contract:
// - measure_points: the distances step, 2·step, … (a running sum, while it
//   stays below the length less 1e-9) from the start, or from the end of an
//   open object when `near` is strictly nearer its end point; a closed
//   object, or no `near`, counts from the chain's start. Neither end is
//   marked. Refused: step not positive, step not shorter than the object,
//   more than 10000 points. Cheap and pure: the preview calls it on every
//   repaint.
// - measure reads the drawing, never changes it, and adds PointEnt markers on
//   the object's layer: "Odmierzono co STEP mm — wstawiono N pkt".
//
// Example: a line (0,0)-(100,0), step 30, pick near (95,0): points at x = 70,
// 40 and 10.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "core/model/edit.h"

namespace vm::cadtools {

inline constexpr std::string_view STEP_MSG = "Odstęp musi być dodatni.";
inline constexpr std::string_view TOO_MANY_MSG = "Za dużo punktów (ponad 10000) — zwiększ odstęp.";

// e may be null (refused as no object).
std::vector<Pt> measure_points(const Entity* e, double step, std::optional<Pt> near = std::nullopt);

Edit measure(const Document& doc, int eid, double step, std::optional<Pt> near = std::nullopt);

}  // namespace vm::cadtools
