// Arcs and circles rebuilt from the line soup of virtual PDF printers, which
// write every arc as dozens of separate strokes of about 0.5 mm, each point
// snapped to the printer's grid (0.04 to 0.085 mm):
//   1. segments meeting end to end (exactly two ends at a node, keys on a
//      0.002 mm grid) are joined into chains; a branch point ends a chain, so
//      construction lines do not glue onto a contour;
//   2. grid steps are removed, then runs of at least three segments lying on
//      one circle (within ARC_TOL, turning one way, no sharp corner) become
//      exact arcs, found greedily with Kåsa fits and extended by galloping;
//      a closed chain that is one arc all round is a circle;
//   3. the rest stays straight, collinear pieces merged.
// A circle of radius 10 printed as 126 strokes comes back as one circle; a
// slot as two arcs and two lines.
//
// Pure functions of point lists in millimetres; no state. Under a read's
// Scope (core/services/read_progress.h) a long chain hears a stop.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/geom/types.h"
#include "fileio/dxf/bigmem.h"

namespace vm::pdf::rebuild {

inline constexpr double ARC_TOL = 0.08;        // largest radial deviation of a rebuilt arc; merge tolerance
inline constexpr double JOIN_TOL = 0.002;      // grid of the end keys used for joining
inline constexpr int MIN_ARC_SEGS = 3;         // fewest segments of an arc
inline constexpr double MAX_TURN_DEG = 35.0;   // a vertex turning more is a sharp corner
inline constexpr double MAX_SEG_SWEEP_DEG = 50.0;  // most one segment of an arc may span
inline constexpr double MAX_R = 5000.0;        // a larger fitted radius turns too little
inline constexpr int MAX_FLAT_PTS = 200;       // how far a candidate turning too little is extended
inline constexpr double COLLINEAR_DEG = 0.3;   // neighbouring straight pieces turning less are merged
inline constexpr double MICRO = 0.13;          // a segment shorter than this is a grid step
inline constexpr double MICRO_DEV = 0.07;      // farthest a removed grid-step vertex lies off its neighbours' line

struct Chain {
    std::vector<Pt> pts;
    bool closed = false;
};

// Many paths in one list of points (a printer's hundreds of thousands of
// two-point strokes cost no allocation each, and the lists take huge
// pages): path i is pts[starts[i], starts[i + 1]), the last one up to the
// end.
struct Paths {
    std::vector<Pt, dxf::BigAllocator<Pt>> pts;
    std::vector<std::uint32_t, dxf::BigAllocator<std::uint32_t>> starts;
    std::vector<char, dxf::BigAllocator<char>> closed;

    std::size_t size() const { return starts.size(); }
    // Starts a path; its points follow with add().
    void begin(bool is_closed) {
        starts.push_back(static_cast<std::uint32_t>(pts.size()));
        closed.push_back(is_closed ? 1 : 0);
    }
    void add(Pt p) { pts.push_back(p); }
    std::size_t first(std::size_t i) const { return starts[i]; }
    std::size_t end(std::size_t i) const { return i + 1 < starts.size() ? starts[i + 1] : pts.size(); }
};

// A line (start, end) or an arc (start, end, centre, radius, signed sweep in
// radians, positive counter-clockwise).
struct Prim {
    bool arc = false;
    Pt a, b;
    double cx = 0.0, cy = 0.0, r = 0.0, sweep = 0.0;
};

struct Circle {
    double cx = 0.0, cy = 0.0, r = 0.0;
};

// The joining node of a point: (x / JOIN_TOL, y / JOIN_TOL) rounded half to
// even, clamped far inside the integers first (a huge coordinate must not
// overflow the conversion); not a number keys as 0.
std::pair<std::int64_t, std::int64_t> key(Pt p);

std::vector<Chain> join_chains(const Paths& paths);
std::vector<Chain> join_chains(const std::vector<Chain>& paths);
std::vector<Pt> despeckle(std::vector<Pt> pts, bool closed);
std::optional<Circle> fit_circle(const std::vector<Pt>& pts);
std::pair<std::vector<Prim>, bool> split_chain(const std::vector<Pt>& pts, bool closed);
std::optional<Circle> full_circle(const std::vector<Pt>& pts, const std::vector<Prim>& prims, bool closed);

// Turn at b from a → b to b → c, in [−π, π], positive to the left.
double turn(Pt a, Pt b, Pt c);

// The arc test on a run of points: an arc, "short" (on a circle but turning
// too little: extend the run), or none.
struct ArcTest {
    enum Kind { None, Short, Arc } kind = None;
    double cx = 0.0, cy = 0.0, r = 0.0, sweep = 0.0;
};
// With `turns` (one per inner vertex) any above MAX_TURN answers none and
// their sum is the total; without, `total` is used.
ArcTest arc_ok(const Pt* pts, std::size_t n, const std::vector<double>* turns, double total);

}  // namespace vm::pdf::rebuild
