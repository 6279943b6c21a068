// The end work of the contour build: grid cells of the end search,
// stitching of nearly meeting path ends, and the shortcut that reads a
// cluster that forms one simple ring as its polygon without GEOS noding.
//
// Why: GEOS noding and polygonising cost far more per cluster than the
// cluster's own size suggests; a nest of tens of thousands of parts drawn
// as loose lines is almost entirely clusters that are one plain ring each.
// Such a ring is exactly the one face polygonising would find, so taking it
// directly changes nothing but the time.
//
// Contract:
// - `cell(v)`: v / JOIN_TOL rounded to the nearest integer, halves to even,
//   clamped to ±CELL_LIMIT first, so coordinates far outside any drawing
//   (1e300 from a broken file) share border cells instead of overflowing.
// - `Stitcher::snap(p)`: the first stored representative within JOIN_TOL
//   (distance ≤) in the 3 × 3 cells around p's cell, scanned with the x
//   offset −1, 0, 1 outermost and the y offset inside; when none, p becomes
//   the representative of its own cell (replacing an earlier one) and comes
//   back unchanged.
// - `stitch(paths)`: each path's first, then last point snapped, in order;
//   interior points never move; a path of fewer than two points, and a
//   two-point path whose points end up closer than 1e-9, is dropped. Answers
//   the original positions of the paths kept.
// - `single_ring(paths)`: the closed ring the stitched paths form when every
//   end point (compared exactly) is shared by exactly two path ends, the
//   paths make one cycle, and the ring keeps a clear distance from itself
//   (no crossing, touching or doubling back); repeated points are dropped
//   and the ring comes in GEOS's normal form (from its smallest point,
//   clockwise), as a normalised polygonising result would.
//   Nothing when in any doubt: the caller then polygonises.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/geom/types.h"

namespace vm::analysis::chains {

inline constexpr double CELL_LIMIT = 1e15;

std::int64_t cell(double v);

// Paths stored one after another (few allocations for many small paths).
class FlatPaths {
public:
    std::size_t size() const { return start_.size() - 1; }
    std::span<const Pt> operator[](std::size_t i) const { return {pts_.data() + start_[i], start_[i + 1] - start_[i]}; }
    std::span<Pt> operator[](std::size_t i) { return {pts_.data() + start_[i], start_[i + 1] - start_[i]}; }
    void add(std::span<const Pt> path) {
        pts_.insert(pts_.end(), path.begin(), path.end());
        start_.push_back(pts_.size());
    }
    void clear() {
        pts_.clear();
        start_.assign(1, 0);
    }
    // Keeps only the paths at the given positions (ascending), in order.
    void keep(const std::vector<std::size_t>& at);
    Paths to_paths() const;

private:
    std::vector<Pt> pts_;
    std::vector<std::size_t> start_{0};
};

class Stitcher {
public:
    Pt snap(Pt p);
    // Forgets every representative (keeping the memory for the next cluster).
    void clear() {
        list_.clear();
        map_.clear();
    }

private:
    struct Rep {
        std::int64_t ix;
        std::int64_t iy;
        Pt p;
    };
    struct KeyHash {
        std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& k) const noexcept {
            return static_cast<std::size_t>(static_cast<std::uint64_t>(k.first) * 0x9E3779B97F4A7C15ull ^
                                            static_cast<std::uint64_t>(k.second));
        }
    };
    // Few representatives live in a list; many in a map of cells.
    static constexpr std::size_t LIST_MAX = 48;
    std::vector<Rep> list_;
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, Pt, KeyHash> map_;
};

std::vector<std::size_t> stitch(FlatPaths& paths, Stitcher& st);

// Fills `ring` and answers true, or answers false (ring then undefined).
bool single_ring(const FlatPaths& paths, Path& ring);

// A closed path as the ring GEOS would keep of its polygon: the path with
// its first point repeated last when it is not already. True when the ring
// keeps a clear distance from itself (as single_ring asks) and surely
// encloses more than MIN_AREA: GEOS then finds the polygon valid and keeps
// it whole, so the ring is its only ring. False when in any doubt.
bool plain_ring(std::span<const Pt> path, Path& ring);
// Whether a closed ring (as single_ring makes) surely encloses more than
// MIN_AREA; false also when it may lie just around that bound.
bool ring_has_area(const Path& ring);
// True when the stitched paths join end to end (end points compared
// exactly, at most two ends at a point) into one open chain that keeps a
// clear distance from itself: its noded linework holds no face, so
// polygonising it would find nothing. False when in any doubt.
bool open_chain(const FlatPaths& paths);

}  // namespace vm::analysis::chains
