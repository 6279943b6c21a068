/*
 * Solves a guide line against drawn chords near a reference point and keeps the closest crossing.
 * The edge source narrows the entities first; cross products then give tau along the guide and
 * sigma along the chord.
 */
#include "engine/snap/edges.h"

#include <cmath>

#include "core/geom/geom.h"
#include "core/model/entities.h"

namespace vm::snap {

namespace {
constexpr double EPS = 1e-9;
double cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
}  // namespace

std::optional<Pt> edge_crossing(Pt o, Pt u, bool ahead_only, Pt ref, double reach, const EdgeSource& edges,
                                const std::set<int>* exclude) {
    if (!edges) return std::nullopt;
    std::optional<Pt> found;
    // Starts at the search limit and shrinks with each accepted crossing, so one comparison serves
    // both.
    double best = reach;
    for (const Entity* e : edges(ref, reach)) {
        if (exclude && exclude->count(e->id)) continue;
        for (const Path& path : *e->paths()) {
            for (std::size_t k = 0; k + 1 < path.size(); ++k) {
                const Pt a = path[k];
                const Pt ab = path[k + 1] - a;
                const double den = cross(u, ab);
                if (std::abs(den) < 1e-12) continue;
                // o + u·τ = a + σ·ab
                const Pt ao = a - o;
                // In the header's example den is 2, tau is 10 / 2 = 5 and sigma is 1 / 2, the
                // middle of the chord.
                const double tau = cross(ao, ab) / den;
                const double sigma = cross(ao, u) / den;
                if (sigma < -EPS || sigma > 1.0 + EPS) continue;
                if (ahead_only && !(tau > EPS)) continue;
                const Pt q = o + u * tau;
                const double d = geom::dist(q, ref);
                if (d <= best) {
                    best = d;
                    found = q;
                }
            }
        }
    }
    return found;
}

}  // namespace vm::snap
