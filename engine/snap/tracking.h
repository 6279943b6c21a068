// Object-snap tracking: points acquired by resting the cursor on a snap
// point, and the horizontal and vertical lines through them that guide the
// cursor. Toolkit-free: the canvas owns the 350 ms timer (its Clock) and
// tells the Tracker what each move found and when the timer fired.
//
// Acquisition (Tracker):
// - offer(hit, wanted) on every move: a hit of a TRACK_KINDS kind while
//   tracking is wanted becomes the candidate when its point differs (by more
//   than 1e-9) from the current one -> Restart the timer; the same point ->
//   Keep (resting does not restart it); anything else drops the candidate
//   -> Stop.
// - acquire(hit) when the timer fires: nothing unless a candidate and a hit
//   exist and the hit's point is the candidate (within 1e-9); a tracked
//   point there is released, else the candidate is appended and only the
//   newest TRACK_MAX remain. Answers whether the tracked points changed.
//
// Resolution (track_resolve(pts, cur, s, polar, edges, exclude)), tol =
// 8 px / s:
// 1. For each tracked point t in order: its horizontal line when
//    |cur.y − t.y| ≤ tol and |cur.x − t.x|·s > 6, its vertical line when
//    |cur.x − t.x| ≤ tol and |cur.y − t.y|·s > 6, each with the cursor's
//    distance from it. None: no value.
// 2. Stable sort by that distance; the polar ray, when given, joins last.
// 3. Crossings of every pair (infinite lines, parallel ones skipped): the
//    one nearest the cursor within 1.5·tol (strictly nearer replaces) is a
//    "track" hit; its lines are those of the pair that are tracking lines.
// 4. Otherwise the nearest line: the cursor projected onto it, or where the
//    line crosses an edge within 12 px of that projection (edges.h, both
//    ways along the line) -> a "track" hit with that one line.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

#include "engine/snap/edges.h"
#include "engine/snap/hit.h"
#include "engine/snap/polar.h"

namespace vm::snap {

inline constexpr std::size_t TRACK_MAX = app_config::TRACK_MAX;
inline constexpr int TRACK_ACQUIRE_MS = app_config::TRACK_ACQUIRE_MS;
inline constexpr double TRACK_TOL_PX = app_config::TRACK_TOL_PX;
inline constexpr double TRACK_NEAR_POINT_PX = 6.0;  // no line this close to its own point

struct TrackLine {
    Pt o;
    Pt u;  // (1, 0) horizontal, (0, 1) vertical
    friend bool operator==(const TrackLine&, const TrackLine&) = default;
};

struct TrackResult {
    SnapHit hit;
    std::vector<TrackLine> lines;
};

class Tracker {
public:
    enum class TimerOp { Keep, Restart, Stop };
    TimerOp offer(const std::optional<SnapHit>& hit, bool wanted);
    bool acquire(const std::optional<SnapHit>& hit);
    void clear() { pts_.clear(); }

    const std::vector<Pt>& points() const { return pts_; }
    const std::optional<Pt>& candidate() const { return cand_; }

private:
    std::vector<Pt> pts_;
    std::optional<Pt> cand_;
};

std::optional<TrackResult> track_resolve(const std::vector<Pt>& pts, Pt cur, double scale,
                                         const std::optional<PolarInfo>& polar, const EdgeSource& edges,
                                         const std::set<int>* exclude = nullptr);

}  // namespace vm::snap
