/*
 * Turns points the cursor rests on into guide lines and snaps the cursor to them. Tracker holds
 * the state: offer sets or drops the candidate on each move, and a later acquire toggles that
 * candidate in the list of tracked points. track_resolve keeps no state; it gathers the lines near
 * the cursor from such a list and prefers a crossing of two lines to a single one.
 */
#include "engine/snap/tracking.h"

#include <algorithm>
#include <cmath>

#include "core/geom/geom.h"

namespace vm::snap {

namespace {

constexpr double SAME = 1e-9;

struct Cand {
    TrackLine line;
    double d;
    bool tracking;  // false for the polar ray
};

// Solves a.o + a.u·t = b.o + b.u·s for t by cross products. With unit directions den is the sine
// of the angle between the lines, so the parallel test does not depend on how far apart they are.
std::optional<Pt> line_intersection(const TrackLine& a, const TrackLine& b) {
    const double den = a.u.x * b.u.y - a.u.y * b.u.x;
    if (std::abs(den) < 1e-12) return std::nullopt;
    const Pt ab = b.o - a.o;
    const double t = (ab.x * b.u.y - ab.y * b.u.x) / den;
    return a.o + a.u * t;
}

}  // namespace

Tracker::TimerOp Tracker::offer(const std::optional<SnapHit>& hit, bool wanted) {
    if (wanted && hit && is_track_kind(hit->kind)) {
        if (cand_ && geom::dist(*cand_, hit->p) <= SAME) return TimerOp::Keep;
        cand_ = hit->p;
        return TimerOp::Restart;
    }
    cand_.reset();
    return TimerOp::Stop;
}

bool Tracker::acquire(const std::optional<SnapHit>& hit) {
    if (!cand_ || !hit || geom::dist(hit->p, *cand_) > SAME) return false;
    const Pt c = *cand_;
    const auto it = std::find_if(pts_.begin(), pts_.end(), [&](Pt t) { return geom::dist(t, c) <= SAME; });
    if (it != pts_.end()) {
        pts_.erase(it);
        return true;
    }
    // cand_ stays set whether the point is added or released, so the next offer of the same point
    // answers Keep and continued resting does not toggle it back.
    pts_.push_back(c);
    if (pts_.size() > TRACK_MAX) pts_.erase(pts_.begin(), pts_.end() - TRACK_MAX);
    return true;
}

std::optional<TrackResult> track_resolve(const std::vector<Pt>& pts, Pt cur, double scale,
                                         const std::optional<PolarInfo>& polar, const EdgeSource& edges,
                                         const std::set<int>* exclude) {
    const double tol = TRACK_TOL_PX / scale;
    std::vector<Cand> lines;
    for (const Pt t : pts) {
        const double dy = std::abs(cur.y - t.y);
        const double dx = std::abs(cur.x - t.x);
        if (dy <= tol && dx * scale > TRACK_NEAR_POINT_PX) lines.push_back({{t, {1, 0}}, dy, true});
        if (dx <= tol && dy * scale > TRACK_NEAR_POINT_PX) lines.push_back({{t, {0, 1}}, dx, true});
    }
    if (lines.empty()) return std::nullopt;
    std::stable_sort(lines.begin(), lines.end(), [](const Cand& a, const Cand& b) { return a.d < b.d; });
    // Joins after the sort because its d of 0.0 would put it first, and the fallback below takes
    // lines.front() as a tracking line.
    if (polar) lines.push_back({{polar->base, polar->u}, 0.0, false});

    std::optional<Pt> best;
    // A horizontal and a vertical line, each tol away from the cursor, cross at about 1.41·tol, so
    // this limit still admits their crossing.
    double best_d = 1.5 * tol;
    std::size_t bi = 0, bj = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            const auto x = line_intersection(lines[i].line, lines[j].line);
            if (!x) continue;
            const double d = geom::dist(*x, cur);
            if (d <= 1.5 * tol && (!best || d < best_d)) {
                best = x;
                best_d = d;
                bi = i;
                bj = j;
            }
        }
    if (best) {
        TrackResult r{SnapHit{"track", *best, std::nullopt, std::nullopt}, {}};
        for (const std::size_t k : {bi, bj})
            if (lines[k].tracking) r.lines.push_back(lines[k].line);
        return r;
    }
    const TrackLine& l = lines.front().line;
    const Pt d = cur - l.o;
    const Pt q = l.o + l.u * (d.x * l.u.x + d.y * l.u.y);
    const auto p = edge_crossing(l.o, l.u, false, q, SNAP_TOL_PX / scale, edges, exclude);
    return TrackResult{SnapHit{"track", p ? *p : q, std::nullopt, std::nullopt}, {l}};
}

}  // namespace vm::snap
