// The contour check: open ends, their gaps and the rings of the closed
// contours (core/analysis/check.h).
#include "core/analysis/check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/geom/geom.h"
#include "core/geom/geosx_tree.h"
#include "core/geom/num.h"
#include "core/geom/path_boxes.h"
#include "core/modify/entity_segs.h"

namespace vm::analysis {

namespace {

GEOSContextHandle_t h() { return geosx::ctx(); }

// Floor of v / cell as a cell number; huge values from a broken file share
// the border cells instead of overflowing.
std::int64_t floor_cell(double v, double cell) {
    const double f = std::floor(v / cell);
    return static_cast<std::int64_t>(std::clamp(f, -1e15, 1e15));
}

struct CellHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& c) const noexcept {
        // Unsigned: cells of far-off (clamped) coordinates overflow a signed product.
        const auto x = static_cast<std::uint64_t>(c.first), y = static_cast<std::uint64_t>(c.second);
        return static_cast<std::size_t>(x * 73856093ULL ^ y * 19349663ULL);
    }
};
using Cell = std::pair<std::int64_t, std::int64_t>;

Cell cell_of(Pt p, double cell) { return {floor_cell(p.x, cell), floor_cell(p.y, cell)}; }

// Points by grid cell: each cell's first point, then a chain through
// `next` in ascending order (no list per cell to allocate).
class Grid {
public:
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    Grid(const std::vector<Pt>& pts, double cell) : cell_(cell), next_(pts.size(), NONE) {
        head_.reserve(pts.size());
        for (std::size_t k = pts.size(); k-- > 0;) {
            auto [it, fresh] = head_.try_emplace(cell_of(pts[k], cell_), k);
            if (!fresh) {
                next_[k] = it->second;
                it->second = k;
            }
        }
    }
    // Calls f(k) for the points of the 3 × 3 cells around p (x offset
    // outermost), in their order within a cell; f answers whether to stop.
    template <class F>
    bool around(Pt p, F&& f) const {
        const Cell c = cell_of(p, cell_);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = head_.find({c.first + dx, c.second + dy});
                if (it == head_.end()) continue;
                for (std::size_t k = it->second; k != NONE; k = next_[k])
                    if (f(k)) return true;
            }
        return false;
    }

private:
    double cell_;
    std::unordered_map<Cell, std::size_t, CellHash> head_;
    std::vector<std::size_t> next_;
};

// Number text of the summary: three decimals, trailing zeros dropped, a
// decimal comma.
std::string mm(double v) {
    std::string s = num::fixed_trim(v, 3);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// The rings of the closed contours, each kept once.
void collect_rings(const std::vector<const Entity*>& examined, CheckResult& out) {
    BuildOptions rings_only;
    rings_only.rings_only = true;
    ContourSet set = contours_of(examined, rings_only);
    out.n_contours = static_cast<int>(set.contours.size());
    std::set<std::array<double, 5>> seen;
    auto keep = [&](Path&& ring) {
        if (ring.size() < 4) return;
        path_boxes::PointsBox box;
        for (const Pt& p : ring) box(p);
        const Box& b = box.b;
        const std::array<double, 5> key{num::round_binary(b.xmin, 3), num::round_binary(b.ymin, 3),
                                        num::round_binary(b.xmax, 3), num::round_binary(b.ymax, 3),
                                        static_cast<double>(ring.size() / 4)};
        if (seen.insert(key).second) out.rings.push_back(std::move(ring));
    };
    for (const auto& c : set.contours) {
        if (!c->poly) {
            keep(std::move(c->ring));
            continue;
        }
        for (geosx::PolygonRings& poly : geosx::polygons(c->poly.get())) {
            keep(std::move(poly.shell));
            for (Path& hole : poly.holes) keep(std::move(hole));
        }
    }
}

// The examined entities as exact primitives (chords for ellipses and
// laser-text letters), built for the entities a query meets only.
class Outlines {
public:
    explicit Outlines(const std::vector<const Entity*>& examined) : ents_(examined), segs_(examined.size()) {
        tree_.reset(GEOSSTRtree_create_r(h(), 10));
        if (!tree_) throw geosx::GeosError("GEOS: " + geosx::last_error());
        boxes_.reserve(examined.size());
        for (std::size_t i = 0; i < examined.size(); ++i) {
            if (!finite_geometry(*examined[i])) continue;
            const Box b = examined[i]->bbox();
            boxes_.push_back(geosx::linestring({{b.xmin, b.ymin}, {b.xmax, b.ymax}}));
            GEOSSTRtree_insert_r(h(), tree_.get(), boxes_.back().get(), reinterpret_cast<void*>(i));
        }
    }

    // Whether some examined entity other than `own` lies within tol of p.
    bool touches(Pt p, std::size_t own, double tol) {
        geosx::Geom q = geosx::linestring({{p.x - tol, p.y - tol}, {p.x + tol, p.y + tol}});
        hits_.clear();
        geosx::query(tree_, q.get(), hits_);
        for (std::size_t i : hits_)
            if (i != own && within(i, p, tol)) return true;
        return false;
    }

private:
    // An entity's pieces, and the box of each run of RUN of them: the ends
    // of long polylines that cross one another (each box meeting every
    // other) ask only the runs near them, not every piece of every one.
    static constexpr std::size_t RUN = 32;
    struct Pieces {
        std::vector<modify::Seg> segs;
        std::vector<Box> runs;
    };

    // Whether some piece of entity i lies within tol of p.
    bool within(std::size_t i, Pt p, double tol) {
        if (!segs_[i]) {
            Pieces made;
            std::vector<modify::Seg>& s = made.segs;
            const Entity& e = *ents_[i];
            if (e.kind() != Kind::LaserText && e.kind() != Kind::Ellipse) s = modify::segs_of(e);
            if (s.empty() && e.paths())
                for (const Path& path : *e.paths())
                    for (std::size_t k = 0; k + 1 < path.size(); ++k)
                        s.push_back(modify::Seg::line(path[k], path[k + 1]));
            for (std::size_t k = 0; k < s.size(); k += RUN) {
                Box b = modify::seg_bbox(s[k]);
                for (std::size_t m = k + 1; m < std::min(s.size(), k + RUN); ++m) {
                    const Box o = modify::seg_bbox(s[m]);
                    b = {std::min(b.xmin, o.xmin), std::min(b.ymin, o.ymin), std::max(b.xmax, o.xmax),
                         std::max(b.ymax, o.ymax)};
                }
                made.runs.push_back(b);
            }
            segs_[i] = std::move(made);
        }
        const Pieces& pc = *segs_[i];
        for (std::size_t r = 0; r < pc.runs.size(); ++r) {
            const Box& b = pc.runs[r];
            if (p.x < b.xmin - tol || p.x > b.xmax + tol || p.y < b.ymin - tol || p.y > b.ymax + tol) continue;
            const std::size_t end = std::min(pc.segs.size(), (r + 1) * RUN);
            for (std::size_t k = r * RUN; k < end; ++k)
                if (pc.segs[k].dist(p) <= tol) return true;
        }
        return false;
    }

    const std::vector<const Entity*>& ents_;
    std::vector<std::optional<Pieces>> segs_;
    std::vector<geosx::Geom> boxes_;
    geosx::Tree tree_;
    std::vector<std::size_t> hits_;
};

}  // namespace

std::vector<int> CheckResult::open_ids() const {
    std::vector<int> ids;
    ids.reserve(open_ends.size());
    for (const OpenEnd& e : open_ends) ids.push_back(e.eid);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<double> CheckResult::gaps() const {
    std::set<std::array<double, 4>> seen;
    std::vector<double> out;
    for (const OpenEnd& e : open_ends) {
        if (!e.gap || !e.other) continue;
        std::pair<double, double> a{num::round_binary(e.pt.x, 6), num::round_binary(e.pt.y, 6)};
        std::pair<double, double> b{num::round_binary(e.other->x, 6), num::round_binary(e.other->y, 6)};
        if (b < a) std::swap(a, b);
        if (seen.insert({a.first, a.second, b.first, b.second}).second) out.push_back(*e.gap);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string CheckResult::summary() const {
    if (n_checked == 0) return "Sprawdź kontury: brak geometrii do sprawdzenia.";
    if (open_ends.empty())
        return "Sprawdź kontury: OK — wszystkie kontury zamknięte (" + num::int_text(n_contours) +
               "), brak otwartych końców.";
    std::string s = "Sprawdź kontury: otwarte końce: " + num::int_text(static_cast<long long>(open_ends.size())) +
                    " w " + num::int_text(static_cast<long long>(open_ids().size())) + " obiektach";
    const std::vector<double> g = gaps();
    if (!g.empty()) {
        s += " · przerwy: " + num::int_text(static_cast<long long>(g.size())) + " (" + mm(g.front());
        if (g.size() > 1) s += "–" + mm(g.back());
        s += " mm)";
    }
    const auto lonely = std::count_if(open_ends.begin(), open_ends.end(), [](const OpenEnd& e) { return !e.gap; });
    if (lonely > 0) s += " · bez pary w " + mm(near) + " mm: " + num::int_text(lonely);
    s += " · zamkniętych konturów: " + num::int_text(n_contours) +
         ". Czerwone kółka = otwarte końce (obiekty zaznaczone).";
    return s;
}

CheckResult check_of(const std::vector<const Entity*>& examined, const CheckOptions& options) {
    CheckResult out;
    out.near = options.near;
    out.n_checked = static_cast<int>(examined.size());
    if (examined.empty()) return out;
    if (options.rings) collect_rings(examined, out);

    // Nodes and ends; an end is its own node too.
    struct End {
        Pt pt;
        std::size_t ent;   // position among the examined
        std::size_t node;  // its own node
    };
    std::vector<Pt> nodes;
    std::vector<End> ends_;
    for (std::size_t i = 0; i < examined.size(); ++i) {
        const Entity& e = *examined[i];
        if (e.kind() == Kind::LaserText || !finite_geometry(e)) continue;
        if (closed_path(e)) {
            if (e.kind() == Kind::Polyline)
                for (const Pt& p : vertices(e)) nodes.push_back(p);
            continue;
        }
        for (const Pt& p : ends(e)) {
            ends_.push_back({p, i, nodes.size()});
            nodes.push_back(p);
        }
    }
    if (ends_.empty()) return out;

    const double tol = options.tol;
    const double cell = std::max(tol, 1e-6);
    const Grid node_grid(nodes, cell);
    auto joined = [&](const End& e) {
        return node_grid.around(e.pt, [&](std::size_t k) { return k != e.node && geom::dist(nodes[k], e.pt) <= tol; });
    };

    std::unique_ptr<Outlines> outlines;  // built at the first end that needs it
    std::vector<const End*> open;
    for (const End& e : ends_) {
        if (joined(e)) continue;
        if (!outlines) outlines = std::make_unique<Outlines>(examined);
        if (outlines->touches(e.pt, e.ent, tol)) continue;
        open.push_back(&e);
    }

    const double near = options.near;
    const double gcell = std::max(near, 0.001);
    std::vector<Pt> open_pts;
    open_pts.reserve(open.size());
    for (const End* e : open) open_pts.push_back(e->pt);
    const Grid open_grid(open_pts, gcell);
    out.open_ends.reserve(open.size());
    for (std::size_t k = 0; k < open.size(); ++k) {
        OpenEnd oe;
        oe.pt = open_pts[k];
        oe.eid = examined[open[k]->ent]->id;
        open_grid.around(oe.pt, [&](std::size_t m) {
            if (m == k) return false;
            const double d = geom::dist(oe.pt, open_pts[m]);
            if (d <= near && (!oe.gap || d < *oe.gap)) {
                oe.gap = d;
                oe.other = open_pts[m];
            }
            return false;
        });
        out.open_ends.push_back(oe);
    }
    return out;
}

}  // namespace vm::analysis
