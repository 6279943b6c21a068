// The level of detail of the fast drawing: levels and tolerances of a
// drawing scale, the grid simplification, and the chords the fast drawing
// draws (the grid's survivors thinned to about the fewest points that stay
// within the tolerance, so a curve gets as many chords as its size in pixels needs).
#include <cmath>
#include <cstddef>
#include <algorithm>
#include <vector>

#include <QPointF>

#include "render/renderer.h"

namespace vm {

int lod_level(double scale) { return static_cast<int>(std::floor(std::log2(scale) * LOD_STEPS)); }

double lod_tolerance(int level) { return LOD_TOL_PX / std::pow(2.0, static_cast<double>(level) / LOD_STEPS); }

namespace {

// floor() without the library call (the baseline instruction set has no
// rounding instruction); the same value for every finite input.
inline double floor_of(double v) {
    if (!(std::abs(v) < 4.0e18)) return std::floor(v);
    const double t = static_cast<double>(static_cast<long long>(v));
    return t > v ? t - 1.0 : t;
}

// Squared distance of p from the segment a-b (from a when the segment is a
// point: the two ends of a closed path).
inline double dist2_to_segment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double px = p.x() - a.x(), py = p.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    const double u = px * dx + py * dy;
    if (!(len2 > 0.0) || u <= 0.0) return px * px + py * py;
    if (u >= len2) {
        const double qx = p.x() - b.x(), qy = p.y() - b.y();
        return qx * qx + qy * qy;
    }
    const double cross = px * dy - py * dx;
    return cross * cross / len2;
}

}  // namespace

void simplify_path(const Path& path, double t, std::vector<QPointF>& out) {
    if (path.size() <= 3) {
        for (const Pt& q : path) out.emplace_back(q.x, q.y);
        return;
    }
    const double inv = 1.0 / t;
    out.emplace_back(path.front().x, path.front().y);
    double cx = floor_of(path.front().x * inv);
    double cy = floor_of(path.front().y * inv);
    const std::size_t last = path.size() - 1;
    for (std::size_t i = 1; i < last; ++i) {
        const double nx = floor_of(path[i].x * inv);
        const double ny = floor_of(path[i].y * inv);
        if (nx != cx || ny != cy) out.emplace_back(path[i].x, path[i].y);
        cx = nx;
        cy = ny;
    }
    out.emplace_back(path[last].x, path[last].y);
}

void chord_path(const Path& path, double t, std::vector<QPointF>& out) {
    if (path.size() <= 2) {
        for (const Pt& q : path) out.emplace_back(q.x, q.y);
        return;
    }
    // Scratch of the calling thread (thumbnail workers draw too).
    thread_local std::vector<QPointF> pts;
    pts.clear();
    // The grid at a quarter of the tolerance first: dense input (imported
    // splines, many points to a pixel) shrinks in one cheap pass, and a point
    // it drops lies within sqrt(2) t / 4 of one it keeps.
    simplify_path(path, t / 4.0, pts);
    const std::size_t n = pts.size();
    if (n <= 2) {
        out.insert(out.end(), pts.begin(), pts.end());
        return;
    }
    // Greedy chords: from each kept point the farthest point whose chord
    // keeps every point between within t, found by doubling the reach and
    // then halving the gap (O(k log k) for a chord over k points). On a
    // curve this gives about the fewest chords the tolerance allows.
    const double t2 = t * t;
    auto fits = [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a + 1; i < b; ++i)
            if (!(dist2_to_segment(pts[i], pts[a], pts[b]) <= t2)) return false;
        return true;
    };
    const std::size_t last = n - 1;
    out.push_back(pts[0]);
    std::size_t a = 0;
    while (a < last) {
        std::size_t good = a + 1;
        std::size_t bad = 0;  // none yet
        for (std::size_t reach = 2;; reach *= 2) {
            const std::size_t b = std::min(a + reach, last);
            if (!fits(a, b)) {
                bad = b;
                break;
            }
            good = b;
            if (b == last) break;
        }
        while (bad > good + 1) {
            const std::size_t mid = good + (bad - good) / 2;
            if (fits(a, mid))
                good = mid;
            else
                bad = mid;
        }
        out.push_back(pts[good]);
        a = good;
    }
}

}  // namespace vm
