// The segment kernel of the editing operations: every drawable curve becomes
// a chain of exact primitives (straight pieces and circular arcs with radians
// and signed sweeps), on which intersections, parameters and sub-pieces are
// computed in closed form. Arcs stay arcs: nothing here flattens a curve but
// the outline of an ellipse (core/modify/ellipse.h cuts the true ellipse).
//
// Why one kernel: trim, extend, offset, fillet, stretch and their neighbours
// must agree on where two curves meet and on where a point lies along a
// curve; one set of tolerances decides it for all of them.
//
// Contract:
// - Pure functions on plain values, no state, any thread; millimetres, angles
//   in radians, sweeps positive counter-clockwise.
// - The parameter t of a primitive runs from 0 at its start to 1 at its end
//   (along the chord, or along the sweep); a chain parameter T = i + t
//   addresses point t of primitive i, so T runs from 0 to n.
// - "x modulo m" is the floored remainder (num::fmod_floor), in [0, m) also
//   for negative x.
// - Degenerate input gives empty answers, never NaN: a straight piece shorter
//   than EPS meets no arc and maps every point to t = 0; parallel pieces and
//   concentric arcs meet nowhere. Only the operations that need a direction
//   (offset_seg, tangent) refuse a zero-length piece, with EditError.
//
// Examples:
//   Seg s = Seg::line({0, 0}, {10, 0});
//   s.param({4, 3})                                 -> 0.4
//   intersect(s, Seg::line({5, -1}, {5, 1}))        -> {(5, 0)}
//   intersect(s, Seg::arc({0, 0}, 5, 0, 2 * pi))    -> {(5, 0)}
//   extract({a, b, c}, 0.5, 2.5)                    -> second half of a, b, first half of c
#pragma once

#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "core/geom/geom.h"
#include "core/geom/types.h"

namespace vm::modify {

inline constexpr double EPS = 1e-9;          // zero length, zero denominator, zero move
inline constexpr double TOL = 1e-7;          // slack of the stretch window
inline constexpr double TWO_PI = 2 * std::numbers::pi;
inline constexpr double TOUCH_TOL = 1e-6;    // curves this close meet (touching ends, tangency)
inline constexpr double ELL_TOL = geom::FIT_TOL;  // arc fitting of ellipse offsets
inline constexpr int ARRAY_MAX = 5000;       // copies of one array
inline constexpr std::string_view WHOLE_MSG =
    "Usunięto cały obiekt — nie przecina się z innymi liniami (standard CAD; Ctrl+Z cofa)";
// The refusal of an object that an edit cannot work on (a text, dimension,
// hatch or a missing id), shared by the operations that pick one object.
inline constexpr std::string_view PICK_MSG = "Wskaż linię, łuk, okrąg albo polilinię.";
// A straight piece of zero length has no direction: asked for one, the
// operation refuses instead of storing NaN coordinates in the drawing.
inline constexpr std::string_view ZERO_PIECE_MSG = "Zerowy segment.";

enum class SegKind { Line, Arc };

// One primitive: a straight piece a -> b, or an arc around c of radius r from
// angle a0 with signed sweep sw (a full circle sweeps 2π).
struct Seg {
    SegKind kind = SegKind::Line;
    Pt a;
    Pt b;
    Pt c;
    double r = 0.0;
    double a0 = 0.0;
    double sw = 0.0;

    static Seg line(Pt a, Pt b) { return Seg{SegKind::Line, a, b, {}, 0.0, 0.0, 0.0}; }
    static Seg arc(Pt c, double r, double a0, double sw) { return Seg{SegKind::Arc, {}, {}, c, r, a0, sw}; }
    bool is_arc() const { return kind == SegKind::Arc; }

    Pt start() const;
    Pt end() const;
    double length() const;
    // Not limited to [0, 1].
    Pt point_at(double t) const;
    // The parameter of p's nearest place: the projection on the line, or the
    // angle along the sweep (never negative, near 2π/|sw| just before the
    // start). Clamped, a point beyond an arc goes to the nearer end by angle
    // (a tie to the end), and the result lies in [0, 1].
    double param(Pt p, bool clamp = true) const;
    // Distance from p to the primitive itself, ends included.
    double dist(Pt p) const;
    Seg sub(double t0, double t1) const;
    double bulge() const;
    Seg reversed() const;
};

// Whether p, assumed on the arc's circle, lies within its span widened by
// 1e-6 mm of arc length at both ends. A full turn holds every point.
bool in_arc(const Seg& s, Pt p);

// The points where two primitives meet; ext1 / ext2 take the first / second
// as its whole line or whole circle. Overlapping collinear pieces and
// concentric arcs give nothing; a pair that comes within TOUCH_TOL meets.
std::vector<Pt> intersect(const Seg& s1, const Seg& s2, bool ext1 = false, bool ext2 = false);

// The chain parameter of the chain point nearest p (the first primitive on a
// tie). The chain must not be empty.
double nearest_T(const std::vector<Seg>& segs, Pt p);
// The primitives between chain parameters T0 < T1 (pieces of 1e-7 mm or less
// left out). Across the closing point of a closed chain, ask the chain
// followed by itself.
std::vector<Seg> extract(const std::vector<Seg>& segs, double T0, double T1);

// The primitive moved sideways by off, positive to the left of its travel.
// Raises EditError when an arc's radius would vanish or a straight piece has
// zero length.
Seg offset_seg(const Seg& s, double off);
// Unit tangent along the travel at the start or the end; EditError for a
// straight piece of zero length.
Pt tangent(const Seg& s, bool at_end);

// Signed area enclosed by a closed chain, positive counter-clockwise.
double signed_area(const std::vector<Seg>& segs);
// Whether p lies inside the closed chain (even-odd rule).
bool point_in(const std::vector<Seg>& segs, Pt p);
// The exact box of a primitive.
Box seg_bbox(const Seg& s);
// The pairs (i < j) of boxes that overlap when widened by pad, in the order
// of a sweep along x (users rely on this order: the first pair found wins).
std::vector<std::pair<std::size_t, std::size_t>> pairs(const std::vector<Box>& boxes, double pad = 1e-6);

}  // namespace vm::modify
