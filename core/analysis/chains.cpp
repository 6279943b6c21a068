#include "core/analysis/chains.h"

#include <algorithm>
#include <cmath>

#include "core/analysis/contours.h"
#include "core/analysis/ring_clearance.h"
#include "core/geom/geom.h"

namespace vm::analysis::chains {

std::int64_t cell(double v) {
    if (std::isnan(v)) return 0;  // never keyed (such entities are left out), but never undefined either
    const double q = std::nearbyint(std::clamp(v / JOIN_TOL, -CELL_LIMIT, CELL_LIMIT));
    return static_cast<std::int64_t>(q);
}

namespace {

// Within JOIN_TOL, compared on squares (no hypot in the hottest loops).
bool within_tol(Pt a, Pt b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy <= JOIN_TOL * JOIN_TOL;
}

}  // namespace

Pt Stitcher::snap(Pt p) {
    const std::int64_t cx = cell(p.x);
    const std::int64_t cy = cell(p.y);
    if (map_.empty() && list_.size() < LIST_MAX) {
        const Rep* best = nullptr;
        int best_rank = 9;
        Rep* own = nullptr;
        for (Rep& r : list_) {
            const std::int64_t dx = r.ix - cx;
            const std::int64_t dy = r.iy - cy;
            if (dx < -1 || dx > 1 || dy < -1 || dy > 1) continue;
            if (dx == 0 && dy == 0) own = &r;
            const int rank = static_cast<int>((dx + 1) * 3 + (dy + 1));
            if (rank < best_rank && within_tol(r.p, p)) {
                best = &r;
                best_rank = rank;
            }
        }
        if (best) return best->p;
        if (own)
            own->p = p;
        else
            list_.push_back({cx, cy, p});
        return p;
    }
    if (map_.empty())  // the list grew too long: move it into the map
        for (const Rep& r : list_) map_[{r.ix, r.iy}] = r.p;
    list_.clear();
    for (std::int64_t dx = -1; dx <= 1; ++dx)
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            auto it = map_.find({cx + dx, cy + dy});
            if (it != map_.end() && within_tol(it->second, p)) return it->second;
        }
    map_[{cx, cy}] = p;
    return p;
}

void FlatPaths::keep(const std::vector<std::size_t>& at) {
    std::vector<Pt> pts;
    std::vector<std::size_t> start{0};
    for (std::size_t i : at) {
        const std::span<const Pt> p = (*this)[i];
        pts.insert(pts.end(), p.begin(), p.end());
        start.push_back(pts.size());
    }
    pts_ = std::move(pts);
    start_ = std::move(start);
}

Paths FlatPaths::to_paths() const {
    Paths out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i].begin(), (*this)[i].end());
    return out;
}

std::vector<std::size_t> stitch(FlatPaths& paths, Stitcher& st) {
    std::vector<std::size_t> kept;
    kept.reserve(paths.size());
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const std::span<Pt> path = paths[k];
        if (path.size() < 2) continue;
        path.front() = st.snap(path.front());
        path.back() = st.snap(path.back());
        if (path.size() == 2 && geom::dist(path[0], path[1]) < 1e-9) continue;
        kept.push_back(k);
    }
    if (kept.size() != paths.size()) paths.keep(kept);
    return kept;
}

namespace {

// A closed ring (last point = first), or with `open` a chain, that keeps
// clear of itself: no two segments that do not follow each other come
// within eps, no segment is shorter than eps and no two that follow each
// other fold back onto each other.
bool clearly_simple(std::span<const Pt> r, bool open = false) {
    if (r.size() < 2) return false;
    const std::size_t m = r.size() - 1;  // segments
    if (m < (open ? 1 : 3)) return false;
    double big = 0.0;
    for (const Pt& p : r) big = std::max({big, std::fabs(p.x), std::fabs(p.y)});
    const double eps = 1e-7 + 1e-12 * big;
    for (std::size_t i = 0; i < m; ++i) {
        const Pt v = r[i];
        const Pt w = r[i + 1] - v;
        const double lw = std::sqrt(w.x * w.x + w.y * w.y);
        if (lw <= eps) return false;
        if (open && i == 0) continue;  // a chain's first vertex has no segment before it
        const Pt u = r[i == 0 ? m - 1 : i - 1] - v;
        const double lu = std::sqrt(u.x * u.x + u.y * u.y);
        const double dot = u.x * w.x + u.y * w.y;
        const double cr = u.x * w.y - u.y * w.x;
        if (lu <= eps) return false;
        if (dot > 0 && std::fabs(cr) <= 1e-9 * lu * lw) return false;
    }
    // Pairs of segments that do not follow each other and come within eps.
    return !clearance::any_pair_may_meet(r, open, eps);
}

bool less_pt(Pt a, Pt b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// Whether a closed ring's (last point = first) area is surely above
// MIN_AREA, whatever the rounding of GEOS's own sum: twice the area by the
// shoelace sum about the first point, against twice MIN_AREA plus a
// generous bound of both sums' rounding errors.
bool surely_has_area(std::span<const Pt> r) {
    if (r.size() < 4) return false;
    const Pt o = r.front();
    double a = 0.0, w = 0.0, h = 0.0, big = 0.0;
    for (std::size_t i = 0; i + 1 < r.size(); ++i) {
        const double x0 = r[i].x - o.x, y0 = r[i].y - o.y, x1 = r[i + 1].x - o.x, y1 = r[i + 1].y - o.y;
        a += x0 * y1 - x1 * y0;
        w = std::max(w, std::fabs(x0));
        h = std::max(h, std::fabs(y0));
        big = std::max({big, std::fabs(r[i].x), std::fabs(r[i].y)});
    }
    const double n = static_cast<double>(r.size());
    const double err = 1e-15 * n * (n * w * h + big * (w + h));
    return std::isfinite(a) && std::isfinite(err) && std::fabs(a) > 4 * MIN_AREA + 2 * err;
}

}  // namespace

bool plain_ring(std::span<const Pt> path, Path& ring) {
    ring.assign(path.begin(), path.end());
    if (ring.empty()) return false;
    if (!(ring.front() == ring.back())) ring.push_back(ring.front());
    if (ring.size() < 4) return false;
    return clearly_simple(ring) && surely_has_area(ring);
}

bool ring_has_area(const Path& ring) { return surely_has_area(ring); }

bool open_chain(const FlatPaths& paths) {
    const std::size_t m = paths.size();
    if (m == 0) return false;
    struct End {
        Pt p;
        std::size_t at;
    };
    thread_local std::vector<End> e;
    thread_local std::vector<std::size_t> mate;
    thread_local Path chain;
    e.clear();
    for (std::size_t i = 0; i < m; ++i) {
        const std::span<const Pt> p = paths[i];
        if (p.size() < 2) return false;
        e.push_back({p.front(), 2 * i});
        e.push_back({p.back(), 2 * i + 1});
    }
    std::sort(e.begin(), e.end(), [](const End& a, const End& b) { return less_pt(a.p, b.p); });
    // Every node joins one end (a chain's end) or two; mate[end] is the
    // other end at its node, or NONE.
    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    mate.assign(2 * m, NONE);
    std::size_t single = NONE, singles = 0;
    for (std::size_t k = 0; k < e.size();) {
        std::size_t n = 1;
        while (k + n < e.size() && e[k + n].p == e[k].p) ++n;
        if (n > 2) return false;
        if (n == 2) {
            mate[e[k].at] = e[k + 1].at;
            mate[e[k + 1].at] = e[k].at;
        } else {
            single = e[k].at;
            ++singles;
        }
        k += n;
    }
    if (singles != 2) return false;
    chain.clear();
    auto add = [&](Pt p) {
        if (chain.empty() || !(chain.back() == p)) chain.push_back(p);
    };
    std::size_t at = single;  // the end the walk enters its path by
    for (std::size_t seen = 0;; ++seen) {
        if (seen >= m) return false;
        const std::size_t path = at / 2;
        const bool forward = at % 2 == 0;
        const std::span<const Pt> pp = paths[path];
        if (forward)
            for (const Pt& p : pp) add(p);
        else
            for (auto it = pp.rbegin(); it != pp.rend(); ++it) add(*it);
        const std::size_t out = forward ? 2 * path + 1 : 2 * path;
        if (mate[out] == NONE) {
            if (seen + 1 != m) return false;  // more than one piece
            break;
        }
        at = mate[out];
    }
    return clearly_simple(chain, true);
}

bool single_ring(const FlatPaths& paths, Path& ring) {
    const std::size_t m = paths.size();
    if (m == 0) return false;
    // Path ends as (point, path * 2 + end); equal points are one node.
    struct End {
        Pt p;
        std::size_t at;
    };
    thread_local std::vector<End> e;
    thread_local std::vector<std::size_t> mate;
    e.clear();
    for (std::size_t i = 0; i < m; ++i) {
        const std::span<const Pt> p = paths[i];
        if (p.size() < 2) return false;
        e.push_back({p.front(), 2 * i});
        e.push_back({p.back(), 2 * i + 1});
    }
    std::sort(e.begin(), e.end(), [](const End& a, const End& b) { return less_pt(a.p, b.p); });
    // Every node joins exactly two ends: mate[end] is the other end there.
    mate.resize(2 * m);
    for (std::size_t k = 0; k < e.size(); k += 2) {
        if (!(e[k].p == e[k + 1].p)) return false;
        if (k + 2 < e.size() && e[k + 2].p == e[k].p) return false;
        mate[e[k].at] = e[k + 1].at;
        mate[e[k + 1].at] = e[k].at;
    }
    ring.clear();
    auto add = [&](Pt p) {
        if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
    };
    std::size_t path = 0;
    bool forward = true;
    std::size_t seen = 0;
    while (true) {
        const std::span<const Pt> pp = paths[path];
        if (forward)
            for (const Pt& p : pp) add(p);
        else
            for (auto it = pp.rbegin(); it != pp.rend(); ++it) add(*it);
        ++seen;
        const std::size_t next = mate[2 * path + (forward ? 1 : 0)];
        path = next / 2;
        forward = next % 2 == 0;
        if (path == 0) break;
        if (seen >= m) return false;
    }
    if (!forward || seen != m) return false;  // came back the wrong way, or more than one cycle
    if (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
    if (ring.size() < 3) return false;
    // GEOS's normal form of a shell: from its smallest point (x, then y),
    // clockwise; the polygon then needs no normalising of its own.
    const auto least = std::min_element(ring.begin(), ring.end(), less_pt);
    std::rotate(ring.begin(), least, ring.end());
    ring.push_back(ring.front());
    if (geom::signed_area(ring) > 0) std::reverse(ring.begin(), ring.end());
    return clearly_simple(ring);
}

}  // namespace vm::analysis::chains
