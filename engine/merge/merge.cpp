#include "engine/merge/merge.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>

#include "core/geom/geosx.h"
#include "core/geom/num.h"
#include "core/modify/entity_segs.h"
#include "core/modify/seg.h"

namespace vm::merge {

using modify::Seg;

namespace {

GEOSContextHandle_t h() { return geosx::ctx(); }

bool handled(const Entity& e) {
    const Kind k = e.kind();
    return k == Kind::Line || k == Kind::Arc || k == Kind::Circle || k == Kind::Polyline;
}

bool finite_pt(Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool finite_seg(const Seg& s) {
    if (s.is_arc()) return finite_pt(s.c) && std::isfinite(s.r) && std::isfinite(s.a0) && std::isfinite(s.sw);
    return finite_pt(s.a) && finite_pt(s.b);
}

// A grid key from a coordinate: a value beyond what a 64-bit integer holds
// (a file may bring one) is clamped first, so the conversion is defined.
long long grid_key(double v) {
    constexpr double LIM = 4.0e18;
    if (!(v == v)) return 0;
    return static_cast<long long>(std::clamp(v, -LIM, LIM));
}

Box piece_box(const Seg& s) {
    if (!s.is_arc()) return modify::seg_bbox(s);
    return Box{s.c.x - s.r, s.c.y - s.r, s.c.x + s.r, s.c.y + s.r};
}

std::optional<double> on_piece(Pt p, const Seg& s, double tol) {
    double t = s.param(p, false);
    if (s.is_arc() && std::abs(s.sw) >= modify::TWO_PI - 1e-9) t = num::fmod_floor(t, 1.0);
    if (!(t > 1e-9 && t < 0.999999999)) return std::nullopt;
    if (geom::dist(p, s.point_at(t)) > tol) return std::nullopt;
    return t;
}

struct Prim {
    Seg s;
    int owner;
};

struct Piece {
    int n1, n2;
    Seg s;
    int owner;
};

class Nodes {
public:
    int lookup(Pt p) {
        const long long cx = grid_key(std::floor(p.x / SNAP)), cy = grid_key(std::floor(p.y / SNAP));
        int best = -1;
        double best_d = SNAP;
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = cells_.find({cx + dx, cy + dy});
                if (it == cells_.end()) continue;
                for (int n : it->second) {
                    const double d = geom::dist(pts[static_cast<std::size_t>(n)], p);
                    if (d <= best_d) {
                        best_d = d;
                        best = n;
                    }
                }
            }
        if (best >= 0) return best;
        pts.push_back(p);
        const int id = static_cast<int>(pts.size()) - 1;
        cells_[{cx, cy}].push_back(id);
        return id;
    }
    std::vector<Pt> pts;

private:
    std::map<std::pair<long long, long long>, std::vector<int>> cells_;
};

int find_root(std::vector<int>& parent, int x) {
    while (parent[static_cast<std::size_t>(x)] != x) {
        parent[static_cast<std::size_t>(x)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
        x = parent[static_cast<std::size_t>(x)];
    }
    return x;
}

Path flatten(const Piece& p, const std::vector<Pt>& nodes) {
    Path out;
    if (!p.s.is_arc()) {
        out = {p.s.a, p.s.b};
    } else {
        const double r = std::max(p.s.r, 1e-9);
        const double step = SAG < r ? 2 * std::acos(1 - SAG / r) : std::numbers::pi / 2;
        const int n = std::max(2, static_cast<int>(std::min(20000.0, std::ceil(std::abs(p.s.sw) / std::max(step, 1e-6)))));
        for (int i = 0; i <= n; ++i) out.push_back(p.s.point_at(static_cast<double>(i) / n));
    }
    out.front() = nodes[static_cast<std::size_t>(p.n1)];
    out.back() = nodes[static_cast<std::size_t>(p.n2)];
    return out;
}

Pt normal_at_mid(const Seg& s, Pt mid) {
    if (!s.is_arc()) {
        Pt d = s.b - s.a;
        double len = std::hypot(d.x, d.y);
        if (len == 0) len = 1;
        return {-d.y / len, d.x / len};
    }
    Pt d = mid - s.c;
    double len = std::hypot(d.x, d.y);
    if (len == 0) len = 1;
    return {d.x / len, d.y / len};
}

bool same_carrier(const Seg& p, const Seg& q) {
    if (!p.is_arc() && !q.is_arc()) {
        const double l1 = p.length(), l2 = q.length();
        if (l1 < modify::EPS || l2 < modify::EPS) return false;
        const Pt d1 = p.b - p.a, d2 = q.b - q.a;
        const double cr = (d1.x * d2.y - d1.y * d2.x) / (l1 * l2);
        return std::abs(cr) < 1e-9 && d1.x * d2.x + d1.y * d2.y > 0;
    }
    if (p.is_arc() && q.is_arc())
        return geom::dist(p.c, q.c) < 1e-6 && std::abs(p.r - q.r) < 1e-6 && (p.sw > 0) == (q.sw > 0) &&
               std::abs(p.sw + q.sw) < modify::TWO_PI - 1e-6;
    return false;
}

Seg glue(const Seg& p, const Seg& q) {
    if (!p.is_arc()) return Seg::line(p.a, q.b);
    return Seg::arc(p.c, p.r, p.a0, p.sw + q.sw);
}

std::vector<Seg> simplify(const std::vector<Seg>& chain, bool closed) {
    std::vector<Seg> out;
    for (const Seg& s : chain) {
        if (!out.empty() && same_carrier(out.back(), s))
            out.back() = glue(out.back(), s);
        else
            out.push_back(s);
    }
    if (closed && out.size() > 1 && same_carrier(out.back(), out.front())) {
        out.front() = glue(out.back(), out.front());
        out.pop_back();
    }
    return out;
}

struct Chain {
    std::vector<Seg> segs;
    bool closed = false;
};

std::vector<Chain> chains_of(const std::vector<const Piece*>& edges) {
    std::map<int, std::vector<std::size_t>> adj;
    std::vector<int> order;
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (int n : {edges[i]->n1, edges[i]->n2}) {
            if (!adj.count(n)) order.push_back(n);
            adj[n].push_back(i);
        }
    std::vector<bool> used(edges.size(), false);
    auto walk = [&](int start, std::optional<std::size_t> first, bool& back_at_start) {
        std::vector<Seg> out;
        int cur = start;
        back_at_start = false;
        while (true) {
            std::optional<std::size_t> e;
            if (first) {
                e = first;
                first.reset();
            } else {
                for (std::size_t k : adj[cur])
                    if (!used[k]) {
                        e = k;
                        break;
                    }
            }
            if (!e) break;
            used[*e] = true;
            const Piece& p = *edges[*e];
            const bool rev = cur != p.n1;
            out.push_back(rev ? p.s.reversed() : p.s);
            cur = rev ? p.n1 : p.n2;
            if (cur == start) {
                back_at_start = true;
                break;
            }
        }
        return out;
    };
    std::vector<Chain> out;
    for (int n : order) {
        const std::vector<std::size_t>& list = adj[n];
        if (list.size() % 2 == 0) continue;
        while (std::any_of(list.begin(), list.end(), [&](std::size_t k) { return !used[k]; })) {
            bool back = false;
            std::vector<Seg> c = walk(n, std::nullopt, back);
            if (c.empty()) break;
            out.push_back({std::move(c), false});
        }
    }
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (used[i]) continue;
        bool back = false;
        std::vector<Seg> c = walk(edges[i]->n1, i, back);
        out.push_back({std::move(c), back});
    }
    return out;
}

std::string plural(int n, const char* one, const char* few, const char* many) {
    if (n == 1) return one;
    const int m10 = n % 10, m100 = n % 100;
    if (m10 >= 2 && m10 <= 4 && !(m100 >= 12 && m100 <= 14)) return few;
    return many;
}

bool finite_entity(const Entity& e, const std::vector<Seg>& segs) {
    (void)e;
    return std::all_of(segs.begin(), segs.end(), finite_seg);
}

}  // namespace

std::string MergeResult::summary() const {
    const auto t = [](long long v) { return num::int_text(v); };
    if (empty()) {
        std::string s = "SCAL KONTURY: nic do scalenia";
        if (n_input != 0) s += " — zaznaczone kształty nie przecinają się i nie tworzą nowych zamkniętych konturów";
        return s + ".";
    }
    std::string s = "SCAL KONTURY: " + t(static_cast<long long>(removes.size())) + " obj. → " + t(n_closed) + " " +
                    plural(n_closed, "kontur zamknięty", "kontury zamknięte", "konturów zamkniętych");
    if (n_open) s += " + otwartych: " + t(n_open);
    if (n_inner) s += " · usunięte fragmenty w środku: " + t(n_inner);
    if (n_untouched) s += " · bez zmian: " + t(n_untouched) + " obj.";
    if (skipped) s += " · pominięte (tekst, wymiar, elipsa, punkt): " + t(skipped);
    return s;
}

MergeResult merge_contours(const std::vector<const Entity*>& ents) {
    MergeResult res;
    std::vector<const Entity*> used;
    std::vector<Prim> prims;
    for (const Entity* e : ents) {
        if (!handled(*e)) {
            ++res.skipped;
            continue;
        }
        const std::vector<Seg> segs = modify::segs_of(*e);
        if (!finite_entity(*e, segs)) {
            ++res.skipped;  // a broken coordinate: not geometry to merge
            continue;
        }
        const int owner = static_cast<int>(used.size());
        used.push_back(e);
        for (const Seg& s : segs)
            if (s.length() > MIN_PIECE) prims.push_back({s, owner});
    }
    res.n_input = static_cast<int>(used.size());
    if (used.empty()) return res;

    // Cut parameters.
    std::vector<std::vector<double>> cuts(prims.size());
    std::vector<Box> boxes;
    boxes.reserve(prims.size());
    for (const Prim& p : prims) boxes.push_back(piece_box(p.s));
    for (const auto& [i, j] : modify::pairs(boxes, SNAP)) {
        const Seg& si = prims[i].s;
        const Seg& sj = prims[j].s;
        for (const Pt& p : modify::intersect(si, sj)) {
            if (auto t = on_piece(p, si, 1e-6)) cuts[i].push_back(*t);
            if (auto t = on_piece(p, sj, 1e-6)) cuts[j].push_back(*t);
        }
        for (const Pt& p : {sj.start(), sj.end()})
            if (auto t = on_piece(p, si, SNAP)) cuts[i].push_back(*t);
        for (const Pt& p : {si.start(), si.end()})
            if (auto t = on_piece(p, sj, SNAP)) cuts[j].push_back(*t);
    }

    // Pieces.
    Nodes nodes;
    std::vector<Piece> pieces;
    std::set<std::tuple<int, int, long long, long long>> seen;
    for (std::size_t k = 0; k < prims.size(); ++k) {
        std::vector<double> ts = cuts[k];
        std::sort(ts.begin(), ts.end());
        ts.insert(ts.begin(), 0.0);
        ts.push_back(1.0);
        for (std::size_t q = 0; q + 1 < ts.size(); ++q) {
            const double t0 = ts[q], t1 = ts[q + 1];
            if (t1 - t0 < 1e-12) continue;
            const Seg s = prims[k].s.sub(t0, t1);
            const double len = s.length();
            if (len < MIN_PIECE) continue;
            const int a = nodes.lookup(s.start());
            const int b = nodes.lookup(s.end());
            if (a == b && len < 2 * SNAP) continue;
            const Pt mid = s.point_at(0.5);
            const auto key = std::make_tuple(std::min(a, b), std::max(a, b), grid_key(std::nearbyint(mid.x / SNAP)),
                                             grid_key(std::nearbyint(mid.y / SNAP)));
            if (!seen.insert(key).second) continue;
            const Seg kept = s.is_arc() ? s
                                        : Seg::line(nodes.pts[static_cast<std::size_t>(a)],
                                                    nodes.pts[static_cast<std::size_t>(b)]);
            pieces.push_back({a, b, kept, prims[k].owner});
        }
    }

    // Groups.
    std::vector<int> parent(nodes.pts.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (const Piece& p : pieces) {
        const int ra = find_root(parent, p.n1), rb = find_root(parent, p.n2);
        if (ra != rb) parent[static_cast<std::size_t>(ra)] = rb;
    }
    std::vector<int> group_roots;
    std::map<int, std::vector<const Piece*>> groups;
    for (const Piece& p : pieces) {
        const int r = find_root(parent, p.n1);
        if (!groups.count(r)) group_roots.push_back(r);
        groups[r].push_back(&p);
    }
    std::vector<std::set<int>> owner_groups(used.size());
    for (const Piece& p : pieces) owner_groups[static_cast<std::size_t>(p.owner)].insert(find_root(parent, p.n1));

    std::vector<bool> replaced(used.size(), false);
    for (int root : group_roots) {
        const std::vector<const Piece*>& grp = groups[root];
        std::set<int> owners;
        for (const Piece* p : grp) owners.insert(p->owner);
        if (std::any_of(owners.begin(), owners.end(),
                        [&](int o) { return owner_groups[static_cast<std::size_t>(o)].size() > 1; }))
            continue;
        std::vector<geosx::Geom> lines;
        for (const Piece* p : grp) {
            const Path path = flatten(*p, nodes.pts);
            if (p->n1 == p->n2 && path.size() < 4) continue;
            lines.push_back(geosx::linestring(path));
        }
        if (lines.empty()) continue;
        const geosx::Geom all = geosx::collection(GEOS_GEOMETRYCOLLECTION, std::move(lines));
        const geosx::Geom noded = geosx::checked(GEOSUnaryUnion_r(h(), all.get()));
        const GEOSGeometry* in[] = {noded.get()};
        const geosx::Geom polys = geosx::checked(GEOSPolygonize_r(h(), in, 1));
        std::vector<geosx::Geom> faces;
        for (geosx::Geom& f : geosx::polygon_parts(polys.get()))
            if (geosx::area(f.get()) > SNAP * SNAP) faces.push_back(std::move(f));
        if (faces.empty()) continue;
        const geosx::Geom material = geosx::repaired(geosx::union_all(std::move(faces)));
        const geosx::Prepared prep = geosx::prepare(material.get());
        int inner = 0;
        std::vector<const Piece*> kept;
        for (const Piece* p : grp) {
            const Pt mid = p->s.point_at(0.5);
            const Pt n = normal_at_mid(p->s, mid);
            const geosx::Geom a = geosx::point({mid.x + SIDE * n.x, mid.y + SIDE * n.y});
            const geosx::Geom b = geosx::point({mid.x - SIDE * n.x, mid.y - SIDE * n.y});
            if (GEOSPreparedContainsProperly_r(h(), prep.get(), a.get()) == 1 &&
                GEOSPreparedContainsProperly_r(h(), prep.get(), b.get()) == 1)
                ++inner;
            else
                kept.push_back(p);
        }
        if (inner == 0 && owners.size() == 1) {
            const Entity& only = *used[static_cast<std::size_t>(*owners.begin())];
            const bool closed_poly =
                only.kind() == Kind::Polyline && static_cast<const Polyline&>(only).closed;
            if (only.kind() == Kind::Circle || closed_poly) continue;
        }
        std::vector<Chain> chains = chains_of(kept);
        if (inner == 0 && std::none_of(chains.begin(), chains.end(), [](const Chain& c) { return c.closed; }))
            continue;
        const modify::Attrs at = modify::attrs(*used[static_cast<std::size_t>(*owners.begin())]);
        for (const Chain& c : chains) {
            const std::vector<Seg> segs = simplify(c.segs, c.closed);
            if (segs.empty()) continue;
            if (c.closed && segs.size() == 1 && segs[0].is_arc() && std::abs(segs[0].sw) >= modify::TWO_PI - 1e-6) {
                auto circ = make<Circle>(segs[0].c, segs[0].r);
                modify::apply_attrs(*circ, at);
                res.adds.push_back(std::move(circ));
            } else {
                res.adds.push_back(modify::poly_from(segs, c.closed, at));
            }
            (c.closed ? res.n_closed : res.n_open) += 1;
        }
        res.n_inner += inner;
        for (int o : owners) replaced[static_cast<std::size_t>(o)] = true;
    }
    int n_replaced = 0;
    for (std::size_t i = 0; i < used.size(); ++i)
        if (replaced[i]) {
            res.removes.push_back(used[i]->id);
            ++n_replaced;
        }
    res.n_untouched = res.n_input - n_replaced;
    return res;
}

}  // namespace vm::merge
