// The chain view of one picked object, shared by break, divide and measure
// (and the centre marks and tangent circle beside them): its kernel
// primitives in order, whether it closes on itself, positions by arc length,
// and the number format of their messages.
//
// Contract:
// - object_chain refuses what is not a line, arc, circle, ellipse or
//   polyline (PICK_MSG; also a missing object) and an object without a
//   primitive (EMPTY_MSG). Circles, closed polylines and full ellipses are
//   closed; an ellipse is the chords of its drawn outline.
// - Arc lengths along a chain: lengths gives the n + 1 running sums (0
//   first, the total last); T_at_length and len_at_T convert between an arc
//   length and the chain parameter T = i + t (core/modify/seg.h).
// - geom_fmt: three decimals, trailing zeros and point removed, decimal
//   comma, never "-0" (12.5 -> "12,5", 10 -> "10", -0.0001 -> "0").
// - Pure, cheap: the previews call these on every repaint.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/model/entities.h"
#include "core/modify/seg.h"

namespace vm::cadtools {

inline constexpr std::string_view PICK_MSG = "Wskaż linię, łuk, okrąg, elipsę albo polilinię.";
inline constexpr std::string_view EMPTY_MSG = "Pusty obiekt.";

struct Chain {
    std::vector<modify::Seg> segs;
    bool closed = false;
};

// e may be null (an object that no longer exists).
Chain object_chain(const Entity* e);

std::vector<double> lengths(const std::vector<modify::Seg>& segs);
// The chain parameter at arc length d (clamped to the chain).
double T_at_length(const std::vector<modify::Seg>& segs, const std::vector<double>& cum, double d);
Pt point_T(const std::vector<modify::Seg>& segs, double T);
double len_at_T(const std::vector<modify::Seg>& segs, const std::vector<double>& cum, double T);

std::string geom_fmt(double v);

}  // namespace vm::cadtools
