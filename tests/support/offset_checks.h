// What the offset tests measure on a result: points sampled along its exact
// primitives, their distance from the source chain, from a true ellipse, and
// the arcs (with their radii) that a result keeps.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/model/entities.h"
#include "core/modify/entity_segs.h"
#include "core/modify/seg.h"

namespace vm::test {

// k + 1 points along every primitive of the entity (ends included).
inline std::vector<Pt> offset_samples(const Entity& e, int k = 16) {
    std::vector<Pt> out;
    for (const modify::Seg& s : modify::segs_of(e))
        for (int i = 0; i <= k; ++i) out.push_back(s.point_at(static_cast<double>(i) / k));
    return out;
}

inline double chain_distance(const std::vector<modify::Seg>& segs, Pt p) {
    double best = std::numeric_limits<double>::infinity();
    for (const modify::Seg& s : segs) best = std::min(best, s.dist(p));
    return best;
}

// The largest deviation of the sampled points of `out` from the distance d
// to the source chain.
inline double worst_deviation(const Entity& out, const std::vector<modify::Seg>& src, double d) {
    double worst = 0.0;
    for (const Pt& p : offset_samples(out)) worst = std::max(worst, std::fabs(chain_distance(src, p) - d));
    return worst;
}

// The distance from p to the whole true ellipse: a dense search of its
// parameter, then golden-section refinement around the best sample.
inline double ellipse_distance(const Ellipse& e, Pt p) {
    const int n = 4096;
    const double step = 2 * std::numbers::pi / n;
    double best_t = 0.0, best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < n; ++i) {
        const double d = geom::dist(p, e.point_at(i * step));
        if (d < best) {
            best = d;
            best_t = i * step;
        }
    }
    double lo = best_t - step, hi = best_t + step;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int i = 0; i < 100; ++i) {
        const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
        if (geom::dist(p, e.point_at(m1)) < geom::dist(p, e.point_at(m2)))
            hi = m2;
        else
            lo = m1;
    }
    return std::min(best, geom::dist(p, e.point_at(0.5 * (lo + hi))));
}

inline std::vector<modify::Seg> arcs_of(const Entity& e) {
    std::vector<modify::Seg> out;
    for (const modify::Seg& s : modify::segs_of(e))
        if (s.is_arc()) out.push_back(s);
    return out;
}

}  // namespace vm::test
