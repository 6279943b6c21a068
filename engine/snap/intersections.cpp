#include "engine/snap/intersections.h"

#include <algorithm>
#include <cmath>

#include "core/entities.h"
#include "core/geom.h"
#include "core/modify/seg.h"

namespace vm::snap {

namespace {

constexpr double EPS = 1e-9;

struct Chord {
    Pt a, b;
};

bool is_text_or_dim(const Entity& e) {
    return e.kind() == Kind::Text || e.kind() == Kind::LaserText || e.kind() == Kind::Dimension;
}

bool chord_meets(const Chord& c, const Box& sq) {
    const Box cb{std::min(c.a.x, c.b.x), std::min(c.a.y, c.b.y), std::max(c.a.x, c.b.x), std::max(c.a.y, c.b.y)};
    return geom::bbox_intersects(cb, sq);
}

double cross(Pt u, Pt v) { return u.x * v.y - u.y * v.x; }
double dot(Pt u, Pt v) { return u.x * v.x + u.y * v.y; }

// Whether two chords run along each other for more than a point.
bool overlap(const Chord& c1, const Chord& c2) {
    const Pt d = c1.b - c1.a;
    const double len = std::hypot(d.x, d.y);
    if (len < EPS) return false;
    if (std::abs(cross(d, c2.a - c1.a)) / len > EPS || std::abs(cross(d, c2.b - c1.a)) / len > EPS) return false;
    const double t0 = dot(c2.a - c1.a, d) / len;
    const double t1 = dot(c2.b - c1.a, d) / len;
    const double lo = std::max(0.0, std::min(t0, t1));
    const double hi = std::min(len, std::max(t0, t1));
    return hi - lo > EPS;
}

bool on_chord(const Chord& c, Pt p) { return geom::point_seg_dist(p, c.a, c.b) <= EPS; }

// Whether p lies on a stretch where the two paths overlap.
bool in_overlap(const std::vector<Chord>& p1, const std::vector<Chord>& p2, Pt p) {
    for (const Chord& a : p1) {
        if (!on_chord(a, p)) continue;
        for (const Chord& b : p2)
            if (on_chord(b, p) && overlap(a, b)) return true;
    }
    return false;
}

}  // namespace

std::vector<Pt> intersection_points(const std::vector<const Entity*>& near, Pt cursor, double tol) {
    const Box sq{cursor.x - tol, cursor.y - tol, cursor.x + tol, cursor.y + tol};
    std::vector<std::vector<Chord>> paths;
    const std::size_t n = std::min(near.size(), MAX_INT_ENTITIES);
    for (std::size_t i = 0; i < n; ++i) {
        const Entity& e = *near[i];
        if (is_text_or_dim(e) || !(e.distance(cursor.x, cursor.y) <= 3.0 * tol)) continue;
        for (const Path& path : *e.paths()) {
            if (path.size() < 2) continue;
            std::vector<Chord> chords;
            for (std::size_t k = 0; k + 1 < path.size(); ++k) {
                const Chord c{path[k], path[k + 1]};
                if (chord_meets(c, sq)) chords.push_back(c);
            }
            paths.push_back(std::move(chords));  // kept even when empty: pairs stay those of the paths
        }
    }
    std::vector<Pt> out;
    for (std::size_t i = 0; i < paths.size(); ++i)
        for (std::size_t j = i + 1; j < paths.size(); ++j)
            for (const Chord& a : paths[i])
                for (const Chord& b : paths[j])
                    for (const Pt p : modify::intersect(modify::Seg::line(a.a, a.b), modify::Seg::line(b.a, b.b)))
                        if (!in_overlap(paths[i], paths[j], p)) out.push_back(p);
    return out;
}

}  // namespace vm::snap
