// Whether a ring (or an open chain) keeps clear of itself: the pair test of
// the one-ring shortcut of the contour build.
//
// The question is whether any two segments of the ring that do not follow
// each other "may meet": their boxes come within eps of each other (the
// pair filter of a sweep along x) and `may_meet` holds (a proper crossing
// by the signs of the cross products, or an end within eps of the other
// segment).
//
// Why several searches: a sweep along x that passes every pair of
// overlapping x extent costs nothing on ordinary rings, but meets every
// pair of a stack of long edges (a fine zigzag up the sheet), and no axis
// parts the long edges of a radial zigzag ring (teeth all round a circle)
// or of a stack slanted at 45 degrees: their boxes overlap pairwise. So the
// box sweeps run with a budget of pairs, and past it an ordered sweep
// answers in n log n whatever the orientation.
//
// Contract:
// - `box_sweep(r, open, eps, by_y, budget)`: the sweep along x (along y
//   with `by_y`) over segments ordered by their least coordinate; 1 when a
//   pair it passes may meet, 0 when none does, -1 when it passed more than
//   `budget` pairs first.
// - `ordered_sweep(r, open, eps)`: what both box sweeps (along x and along
//   y, without a budget) answer, when they agree: 1 or 0; found by the
//   segments' order along a sweep line in each axis. -1 (never a wrong
//   answer) when the two part (a pair whose extents lie eps apart to the
//   last bit), when its own work passes a linear bound (which a ring that
//   keeps clear of itself never does) or a coordinate is not finite.
// - `any_pair_may_meet(r, open, eps)`: what the box sweeps answer as first
//   used: along x with the budget 16 per segment + 1024, else along y with
//   it, else along x without one. Each answers for its own filter when it
//   keeps within its budget, so when the sweep along x would pass more
//   pairs, the ordered sweep's answer (both filters agreeing) is theirs.
// `r` holds m + 1 points for m segments; a closed ring repeats its first
// point last, and its first and last segments follow each other.
#pragma once

#include <cstddef>
#include <span>

#include "core/geom/types.h"

namespace vm::analysis::clearance {

// The pair test: a proper crossing by the signs of the cross products, or
// an end within eps of the other segment (geom::point_seg_dist); near
// degenerate cases answer yes.
bool may_meet(Pt a, Pt b, Pt c, Pt d, double eps);
int box_sweep(std::span<const Pt> r, bool open, double eps, bool by_y, std::size_t budget);
int ordered_sweep(std::span<const Pt> r, bool open, double eps);
bool any_pair_may_meet(std::span<const Pt> r, bool open, double eps);

}  // namespace vm::analysis::clearance
