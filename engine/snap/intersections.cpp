#include "engine/snap/intersections.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/geom/geom.h"
#include "core/model/entities.h"
#include "core/modify/seg.h"

namespace vm::snap {

namespace {

constexpr double EPS = 1e-9;

struct Chord {
    Pt a, b;
};

// A chord's box grown by the touching slack of modify::intersect (its ends
// reach TOUCH_TOL, or 1e-9 of the chord's length, beyond the chord), so that
// chords whose boxes do not meet cannot give a crossing and are skipped.
Box slack_box(const Chord& c) {
    const double len = geom::dist(c.a, c.b);
    const double g = 2 * std::max(modify::TOUCH_TOL, 1e-9 * len);
    return {std::min(c.a.x, c.b.x) - g, std::min(c.a.y, c.b.y) - g, std::max(c.a.x, c.b.x) + g,
            std::max(c.a.y, c.b.y) + g};
}

// The chords of one path that meet the cursor's square, with their boxes and
// the box around them all.
struct PathChords {
    std::vector<Chord> chords;
    std::vector<Box> boxes;
    std::optional<Box> all;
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
    std::vector<PathChords> paths;
    const std::size_t n = std::min(near.size(), MAX_INT_ENTITIES);
    for (std::size_t i = 0; i < n; ++i) {
        const Entity& e = *near[i];
        if (is_text_or_dim(e) || !(e.distance(cursor.x, cursor.y) <= 3.0 * tol)) continue;
        for (const Path& path : *e.paths()) {
            if (path.size() < 2) continue;
            PathChords pc;
            for (std::size_t k = 0; k + 1 < path.size(); ++k) {
                const Chord c{path[k], path[k + 1]};
                if (!chord_meets(c, sq)) continue;
                pc.chords.push_back(c);
                pc.boxes.push_back(slack_box(c));
                pc.all = geom::bbox_union(pc.all, pc.boxes.back());
            }
            paths.push_back(std::move(pc));  // kept even when empty: pairs stay those of the paths
        }
    }
    std::vector<Pt> out;
    for (std::size_t i = 0; i < paths.size(); ++i)
        for (std::size_t j = i + 1; j < paths.size(); ++j) {
            const PathChords &pi = paths[i], &pj = paths[j];
            if (!pi.all || !pj.all || !geom::bbox_intersects(*pi.all, *pj.all)) continue;
            for (std::size_t ia = 0; ia < pi.chords.size(); ++ia) {
                if (!geom::bbox_intersects(pi.boxes[ia], *pj.all)) continue;
                const Chord& a = pi.chords[ia];
                for (std::size_t ib = 0; ib < pj.chords.size(); ++ib) {
                    if (!geom::bbox_intersects(pi.boxes[ia], pj.boxes[ib])) continue;
                    const Chord& b = pj.chords[ib];
                    for (const Pt p : modify::intersect(modify::Seg::line(a.a, a.b), modify::Seg::line(b.a, b.b)))
                        if (!in_overlap(pi.chords, pj.chords, p)) out.push_back(p);
                }
            }
        }
    return out;
}

}  // namespace vm::snap
