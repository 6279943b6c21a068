// The level of detail of the fast drawing: levels and tolerances of a
// drawing scale, the grid simplification, and the chords the fast drawing
// draws (about the fewest that keep a path within the tolerance, so a curve
// gets as many chords as its size in pixels needs).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include <QPointF>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/geom/path_boxes.h"
#include "render/arc_chords.h"
#include "render/renderer.h"

namespace vm {

int lod_level(double scale) { return static_cast<int>(std::floor(std::log2(scale) * LOD_STEPS)); }

double lod_tolerance(int level) { return LOD_TOL_PX / std::pow(2.0, static_cast<double>(level) / LOD_STEPS); }

namespace {

// Paths longer than this go through the grid before the chords.
constexpr std::size_t LONG_PATH = 256;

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
    // Long paths (imported splines and polylines, often many points to a
    // pixel) go through the grid at a quarter of the tolerance first: one
    // cheap pass shrinks them before the chords look at each point several
    // times, and a point it drops lies within sqrt(2) t / 4 of one it keeps.
    // Arcs and circles (at most 121 points) are taken as they are.
    thread_local std::vector<QPointF> pts;  // scratch of the calling thread (thumbnail workers draw too)
    pts.clear();
    if (path.size() > LONG_PATH) {
        simplify_path(path, t / 4.0, pts);
    } else {
        for (const Pt& q : path) pts.emplace_back(q.x, q.y);
    }
    const std::size_t n = pts.size();
    // Greedy chords: from each kept point the farthest point whose chord
    // keeps every point between within t. Along a curve the chords change
    // length slowly, so the last chord's reach is tried first and then one
    // more or one less; doubling the step and halving the gap find the rest.
    const double t2 = t * t;
    auto fits = [&](std::size_t a, std::size_t b) {
        const double ax = pts[a].x(), ay = pts[a].y();
        const double dx = pts[b].x() - ax, dy = pts[b].y() - ay;
        const double len2 = dx * dx + dy * dy;
        if (!(len2 > 0.0)) {
            for (std::size_t i = a + 1; i < b; ++i)
                if (!(dist2_to_segment(pts[i], pts[a], pts[b]) <= t2)) return false;
            return true;
        }
        const double lim = t2 * len2;
        auto near = [&](std::size_t i) {
            const double px = pts[i].x() - ax, py = pts[i].y() - ay;
            const double u = px * dx + py * dy;
            if (u > 0.0 && u < len2) {
                const double cross = px * dy - py * dx;
                return cross * cross <= lim;
            }
            return dist2_to_segment(pts[i], pts[a], pts[b]) <= t2;
        };
        // A chord too long for a curve misses it most in its middle: that
        // point first settles most refusals at once.
        if (b - a > 2 && !near(a + (b - a) / 2)) return false;
        for (std::size_t i = a + 1; i < b; ++i)
            if (!near(i)) return false;
        return true;
    };
    const std::size_t last = n - 1;
    out.push_back(pts[0]);
    std::size_t a = 0;
    // The chords of a path depend on nothing but the path and t (the
    // picture must not change with what was drawn before), so every path
    // starts its guesses afresh.
    std::size_t span = 2;
    while (a < last) {
        std::size_t good = a + 1;
        std::size_t bad = 0;  // none found yet
        const std::size_t first = std::min(a + span, last);
        if (fits(a, first)) {
            good = first;
            for (std::size_t step = 1; good < last; step *= 2) {
                const std::size_t b = std::min(good + step, last);
                if (!fits(a, b)) {
                    bad = b;
                    break;
                }
                good = b;
            }
        } else {
            bad = first;
            if (first - 1 > good) {
                if (fits(a, first - 1))
                    good = first - 1;
                else
                    bad = first - 1;
            }
        }
        while (bad > good + 1) {
            const std::size_t mid = good + (bad - good) / 2;
            if (fits(a, mid))
                good = mid;
            else
                bad = mid;
        }
        out.push_back(pts[good]);
        span = std::max<std::size_t>(good - a, 2);
        a = good;
    }
}

void chord_arc(double cx, double cy, double r, double a0, double a1, double t, std::vector<QPointF>& out) {
    // The points of geom::arc_points: n equal steps over the sweep.
    double sweep = num::fmod_floor(a1 - a0, 360.0);
    if (!(sweep > geom::EPS)) sweep = 360.0;
    const int n = geom::arc_steps(sweep);
    auto point = [&](int i) {
        const Pt p = path_boxes::arc_point(cx, cy, r, a0, sweep, n, i);
        return QPointF(p.x, p.y);
    };
    // The steps of one arc lie alike, so how far the steps between the ends
    // of a chord of m steps stray from it depends on m alone: the middle
    // step (two middle ones for an odd m) strays the most. The greedy chords
    // of chord_path thus all span the same number of steps, the longest
    // that keeps within t, but the last, which takes what is left.
    const double rr = std::abs(r);
    const double step = sweep / n * (std::numbers::pi / 180.0);
    const double odd_top = std::cos(step / 2.0);
    auto strays = [&](int m) {
        if (m < 2) return 0.0;
        return rr * ((m % 2 == 0 ? 1.0 : odd_top) - std::cos(m * step / 2.0));
    };
    int m = n;
    if (t < rr) {
        const double guess = 2.0 * std::acos(1.0 - t / rr) / step;
        m = guess < n ? std::max(1, static_cast<int>(guess)) : n;
    }
    while (m < n && strays(m + 1) <= t) ++m;
    while (m > 1 && !(strays(m) <= t)) --m;
    out.push_back(point(0));
    for (int i = m; i < n; i += m) out.push_back(point(i));
    out.push_back(point(n));
}

}  // namespace vm
