#include "engine/modify/offset_trimmed.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/geom/geom.h"
#include "core/geom/num.h"

namespace vm::modify {
namespace {

constexpr double PI = std::numbers::pi;

double cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }

double chain_length(const Chain& c) {
    double l = 0.0;
    for (const Seg& s : c) l += s.length();
    return l;
}

// One raw piece of the path and the source primitive it comes from.
struct Raw {
    Seg s;
    std::size_t k = 0;
};

// Joins the path's last piece `prev` to the next raw piece `nxt` at the
// corner between source primitives sp and sn: where the corner turns
// towards the offset side the two overlap and are cut back to their
// crossing nearest the corner; otherwise (or without such a crossing) the
// arc of radius d around the corner connects them. That arc is exactly the
// boundary of the zone within d of the corner, so its crossings with the
// zone boundaries fall where theirs do and leave no holes.
std::optional<Seg> join_step(Seg& prev, Seg& nxt, const Seg& sp, const Seg& sn, double off, double d) {
    const Pt P = prev.end(), Q = nxt.start(), V = sp.end();
    if (geom::dist(P, Q) <= 1e-9) return std::nullopt;
    if (cross(tangent(sp, true), tangent(sn, false)) * off > 0.0) {
        std::optional<Pt> X;
        double u_best = 0.0, w_best = 0.0;
        for (const Pt& x : intersect(prev, nxt, true, true)) {
            const double u = prev.param(x, false), w = nxt.param(x, false);
            if (!(u > 0.0 && u <= 1.000000001 && w >= -1e-9 && w < 1.0)) continue;
            if (!X || geom::dist(x, V) < geom::dist(*X, V)) {
                X = x;
                u_best = u;
                w_best = w;
            }
        }
        if (X) {
            prev = prev.sub(0.0, std::min(1.0, u_best));
            nxt = nxt.sub(std::max(0.0, w_best), 1.0);
            return std::nullopt;
        }
    }
    const double a0 = std::atan2(P.y - V.y, P.x - V.x);
    const double a1 = std::atan2(Q.y - V.y, Q.x - V.x);
    const double sw = num::fmod_floor(a1 - a0 + PI, TWO_PI) - PI;
    if (std::fabs(sw) <= 1e-12) return std::nullopt;
    return Seg::arc(V, d, a0, sw);
}

// The boundaries of the zone within d of the source: the parallels of each
// piece on both sides, a circle of radius d around each vertex.
void zone_boundaries(const std::vector<Seg>& segs, double d, std::vector<Seg>& out) {
    for (const Seg& s : segs) {
        if (!s.is_arc()) {
            out.push_back(offset_seg(s, d));
            out.push_back(offset_seg(s, -d));
        } else {
            out.push_back(Seg::arc(s.c, s.r + d, s.a0, s.sw));
            if (s.r - d > 1e-9) out.push_back(Seg::arc(s.c, s.r - d, s.a0, s.sw));
        }
        out.push_back(Seg::arc(s.start(), d, 0.0, TWO_PI));
    }
    out.push_back(Seg::arc(segs.back().end(), d, 0.0, TWO_PI));
}

// Joins chain b to the end of chain a wherever one ends where another
// starts: the first pair (a, b) in the order a = 0, 1, … and b = 0, 1, …
// each time. A chain before a that found no partner finds none later
// either (joining only takes a start away), so the search goes on from a.
void join_chains(std::vector<Chain>& chains) {
    std::size_t a = 0;
    while (chains.size() > 1 && a < chains.size()) {
        const Pt end = chains[a].back().end();
        std::size_t b = 0;
        for (; b < chains.size(); ++b)
            if (b != a && geom::dist(end, chains[b].front().start()) <= 1e-6) break;
        if (b == chains.size()) {
            ++a;
            continue;
        }
        chains[a].insert(chains[a].end(), chains[b].begin(), chains[b].end());
        chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(b));
        if (b < a) --a;
    }
}

}  // namespace

std::optional<Seg> raw_offset_seg(const Seg& s, double off) {
    if (!s.is_arc()) return offset_seg(s, off);
    const double r = s.sw > 0.0 ? s.r - off : s.r + off;
    if (std::fabs(r) < 1e-9) return std::nullopt;
    if (r > 0.0) return Seg::arc(s.c, r, s.a0, s.sw);
    return Seg::arc(s.c, -r, s.a0 + PI, s.sw);
}

SegIndex::SegIndex(std::vector<Seg> segs, double cell) : segs_(std::move(segs)), cell_(cell) {
    seen_.assign(segs_.size(), 0);
    if (segs_.empty()) return;
    std::vector<Box> boxes;
    boxes.reserve(segs_.size());
    Box all = seg_bbox(segs_.front());
    for (const Seg& s : segs_) {
        boxes.push_back(seg_bbox(s));
        all = {std::min(all.xmin, boxes.back().xmin), std::min(all.ymin, boxes.back().ymin),
               std::max(all.xmax, boxes.back().xmax), std::max(all.ymax, boxes.back().ymax)};
    }
    // A cell too small for the extent would make a grid without end; a
    // larger one gives the same answers, only with more tests per question.
    // Cells count from the box's corner, so huge coordinates stay small
    // numbers; without a finite extent every question tests every piece.
    const double span = std::max(all.xmax - all.xmin, all.ymax - all.ymin);
    if (!std::isfinite(span) || !std::isfinite(all.xmin) || !std::isfinite(all.ymin)) return;
    if (!(cell_ > 0.0) || span / cell_ > 512.0) cell_ = std::max(span / 512.0, std::numeric_limits<double>::min());
    ox_ = all.xmin;
    oy_ = all.ymin;
    nx_ = static_cast<long>(std::floor((all.xmax - ox_) / cell_)) + 1;
    ny_ = static_cast<long>(std::floor((all.ymax - oy_) / cell_)) + 1;
    grid_.resize(static_cast<std::size_t>(nx_ * ny_));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        const long ix0 = cell_of(b.xmin, ox_, nx_), ix1 = cell_of(b.xmax, ox_, nx_);
        const long iy0 = cell_of(b.ymin, oy_, ny_), iy1 = cell_of(b.ymax, oy_, ny_);
        for (long iy = std::max(0L, iy0); iy <= std::min(ny_ - 1, iy1); ++iy)
            for (long ix = std::max(0L, ix0); ix <= std::min(nx_ - 1, ix1); ++ix)
                grid_[static_cast<std::size_t>(iy * nx_ + ix)].push_back(static_cast<std::uint32_t>(i));
    }
}

long SegIndex::cell_of(double v, double origin, long count) const {
    return static_cast<long>(std::clamp(std::floor((v - origin) / cell_), -1.0, static_cast<double>(count)));
}

bool SegIndex::closer_than(Pt p, double r) {
    if (segs_.empty() || !(r > 0.0)) return false;
    if (grid_.empty() || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(r)) {
        for (const Seg& s : segs_)
            if (s.dist(p) < r) return true;
        return false;
    }
    if (++query_ == 0) {  // the stamps wrapped: start them afresh
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    const long ix0 = std::max(0L, cell_of(p.x - r, ox_, nx_)), ix1 = std::min(nx_ - 1, cell_of(p.x + r, ox_, nx_));
    const long iy0 = std::max(0L, cell_of(p.y - r, oy_, ny_)), iy1 = std::min(ny_ - 1, cell_of(p.y + r, oy_, ny_));
    for (long iy = iy0; iy <= iy1; ++iy)
        for (long ix = ix0; ix <= ix1; ++ix)
            for (std::uint32_t i : grid_[static_cast<std::size_t>(iy * nx_ + ix)]) {
                if (seen_[i] == query_) continue;
                seen_[i] = query_;
                if (segs_[i].dist(p) < r) return true;
            }
    return false;
}

Chain drop_loops(Chain chain, bool closed) {
    for (int pass = 0; pass < 100; ++pass) {
        const std::size_t n = chain.size();
        std::vector<Box> boxes;
        boxes.reserve(n);
        for (const Seg& s : chain) boxes.push_back(seg_bbox(s));
        std::optional<std::pair<std::size_t, std::size_t>> hit;
        Pt p;
        for (const auto& [i, j] : pairs(boxes)) {
            if (j - i < 2 || (closed && i == 0 && j == n - 1)) continue;
            const std::vector<Pt> pts = intersect(chain[i], chain[j]);
            if (pts.empty()) continue;
            hit = std::pair{i, j};
            p = pts.front();
            break;
        }
        if (!hit) return chain;
        const auto [i, j] = *hit;
        double inner = 0.0, outer = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            if (k > i && k < j)
                inner += chain[k].length();
            else if (k < i || k > j)
                outer += chain[k].length();
        }
        const double ti = chain[i].param(p), tj = chain[j].param(p);
        Chain out;
        out.reserve(n);
        const auto part = [&](const Seg& s) {
            if (s.length() > 1e-12) out.push_back(s);
        };
        if (!closed || inner <= outer) {
            out.insert(out.end(), chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(i));
            part(chain[i].sub(0.0, ti));
            part(chain[j].sub(tj, 1.0));
            out.insert(out.end(), chain.begin() + static_cast<std::ptrdiff_t>(j + 1), chain.end());
        } else {
            part(chain[i].sub(ti, 1.0));
            out.insert(out.end(), chain.begin() + static_cast<std::ptrdiff_t>(i + 1),
                       chain.begin() + static_cast<std::ptrdiff_t>(j));
            part(chain[j].sub(0.0, tj));
        }
        chain = std::move(out);
    }
    return chain;
}

Chain merge_pieces(const Chain& chain) {
    Chain out;
    out.reserve(chain.size());
    for (const Seg& s : chain) {
        if (!out.empty()) {
            Seg& l = out.back();
            if (!l.is_arc() && !s.is_arc()) {
                const Pt g = l.b - l.a, h = s.b - s.a;
                if (std::fabs(cross(g, h)) < 1e-12 * std::max(1.0, std::hypot(g.x, g.y) * std::hypot(h.x, h.y)) &&
                    dot(g, h) > 0.0) {
                    l = Seg::line(l.a, s.b);
                    continue;
                }
            } else if (l.is_arc() && s.is_arc() && geom::dist(l.c, s.c) <= 1e-9 && std::fabs(l.r - s.r) < 1e-9 &&
                       (l.sw > 0.0) == (s.sw > 0.0) && std::fabs(l.sw + s.sw) < TWO_PI - 1e-9) {
                l.sw += s.sw;
                continue;
            }
        }
        out.push_back(s);
    }
    return out;
}

std::vector<Chain> offset_trimmed(const std::vector<Seg>& segs, double off, double d, bool closed) {
    // 1. Raw pieces.
    std::vector<Raw> raw;
    raw.reserve(segs.size());
    for (std::size_t k = 0; k < segs.size(); ++k)
        if (const std::optional<Seg> o = raw_offset_seg(segs[k], off)) raw.push_back({*o, k});
    if (raw.empty()) return {};

    // 2. The path: raw pieces joined at the corners.
    Chain path;
    path.reserve(2 * raw.size() + 1);
    path.push_back(raw[0].s);
    for (std::size_t i = 1; i < raw.size(); ++i) {
        Seg nxt = raw[i].s;
        const std::optional<Seg> conn = join_step(path.back(), nxt, segs[raw[i - 1].k], segs[raw[i].k], off, d);
        if (conn) path.push_back(*conn);
        path.push_back(nxt);
    }
    if (closed && raw.size() > 1) {
        const std::optional<Seg> conn =
            join_step(path.back(), path.front(), segs[raw.back().k], segs[raw[0].k], off, d);
        if (conn) path.push_back(*conn);
    }
    // 3. Pieces without length go.
    std::erase_if(path, [](const Seg& s) { return s.length() <= 1e-9; });
    if (path.empty()) return {};

    // 4, 5. Cut the path at every crossing with itself and the zone boundaries.
    const std::size_t np = path.size();
    std::vector<Seg> cutters = path;
    zone_boundaries(segs, d, cutters);
    std::vector<Box> boxes;
    boxes.reserve(cutters.size());
    for (const Seg& s : cutters) boxes.push_back(seg_bbox(s));
    std::vector<std::vector<double>> cuts(np);
    const auto cut = [&](std::size_t i, Pt p) {
        const double t = path[i].param(p);
        if (t > 1e-9 && t < 0.999999999) cuts[i].push_back(t);
    };
    for (const auto& [i, j] : pairs(boxes, 1e-6)) {
        if (i >= np && j >= np) continue;
        for (const Pt& p : intersect(cutters[i], cutters[j])) {
            if (i < np) cut(i, p);
            if (j < np) cut(j, p);
        }
    }

    // 6. Keep the sub-pieces at least d from the source.
    Box all = boxes.front();
    for (const Box& b : boxes)
        all = {std::min(all.xmin, b.xmin), std::min(all.ymin, b.ymin), std::max(all.xmax, b.xmax),
               std::max(all.ymax, b.ymax)};
    const double span = std::max({all.xmax - all.xmin, all.ymax - all.ymin, 1e-6});
    SegIndex index(segs, std::max(d, span / 100.0));
    const double tol = 1e-6 * std::max(1.0, d);

    // 7. Chain the valid sub-pieces in path order.
    std::vector<Chain> chains;
    const double bridge = 0.0001 * std::max(1.0, d);
    for (std::size_t i = 0; i < np; ++i) {
        std::vector<double>& ts = cuts[i];
        ts.push_back(0.0);
        ts.push_back(1.0);
        std::sort(ts.begin(), ts.end());
        for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
            const double t0 = ts[k], t1 = ts[k + 1];
            if (t1 - t0 < 1e-12) continue;
            const Seg sub = path[i].sub(t0, t1);
            if (sub.length() < 1e-9) continue;
            if (index.closer_than(path[i].point_at(0.5 * (t0 + t1)), d - tol)) continue;
            if (!chains.empty()) {
                Chain& c = chains.back();
                const double gap = geom::dist(c.back().end(), sub.start());
                if (gap <= 1e-6) {
                    c.push_back(sub);
                    continue;
                }
                if (gap <= bridge) {
                    c.push_back(Seg::line(c.back().end(), sub.start()));
                    c.push_back(sub);
                    continue;
                }
            }
            chains.push_back({sub});
        }
    }

    // 8, 9. Join the chains, undo needless splits, cut out loops.
    join_chains(chains);
    for (Chain& c : chains) c = drop_loops(merge_pieces(c), closed);

    // 10, 11. Keep the contours that make sense, largest first.
    std::vector<std::pair<double, Chain>> kept;
    if (closed) {
        const bool ccw = signed_area(segs) > 0.0;
        for (Chain& c : chains) {
            if (c.empty() || geom::dist(c.back().end(), c.front().start()) > 1e-6) continue;
            const double a = signed_area(c);
            if (std::fabs(a) < 1e-6 || (a > 0.0) != ccw) continue;
            kept.emplace_back(std::fabs(a), std::move(c));
        }
    } else {
        const double min_len = std::max(0.001, 0.05 * d);
        for (Chain& c : chains) {
            const double l = chain_length(c);
            if (l > min_len) kept.emplace_back(l, std::move(c));
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<Chain> out;
    out.reserve(kept.size());
    for (auto& [key, c] : kept) out.push_back(std::move(c));
    return out;
}

}  // namespace vm::modify
