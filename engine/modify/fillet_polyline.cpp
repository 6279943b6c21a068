// Fillet and chamfer at the vertices of one polyline: one vertex between two
// picked edges, or every vertex in whole mode.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/geom/num.h"
#include "core/modify/entity_segs.h"
#include "engine/modify/fillet.h"
#include "engine/modify/fillet_corner.h"

namespace vm::modify {
namespace {

[[noreturn]] void fail(std::string_view msg) { throw EditError(std::string(msg)); }

Pt pt(const Vertex& v) { return {v.x, v.y}; }

// The vector must have length, or 1 / n divides by zero; corner_vertices refuses edges shorter
// than EPS before it calls this.
Pt unit(Pt v) {
    const double n = std::hypot(v.x, v.y);
    return v * (1.0 / n);
}

// Vertex k becomes [t1, b1] and [t2, b2]; a tangent point on the neighbouring
// vertex is not repeated (the arc then starts there, or ends there).
void replace_vertex(std::vector<Vertex>& v, std::size_t prev, std::size_t k, std::size_t nxt, Pt t1, double b1, Pt t2,
                    double b2) {
    std::vector<Vertex> put;
    if (geom::dist(t1, pt(v[prev])) <= 1e-9) {
        v[prev].bulge = b1;
    } else {
        put.push_back({t1.x, t1.y, b1});
    }
    if (geom::dist(t2, pt(v[nxt])) > 1e-9) put.push_back({t2.x, t2.y, b2});
    // Erasing comes last because prev and nxt index the old list and may shift once k is gone. The
    // list ends up one vertex longer, equal or one shorter, depending on whether two, one or no
    // tangent points were put in.
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(k));
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(k), put.begin(), put.end());
}

// A fillet of radius R at vertex k where an arc edge meets the corner.
std::vector<Vertex> arc_corner(std::vector<Vertex> v, std::size_t prev, std::size_t k, std::size_t nxt, double R) {
    const Seg sp = seg_from_bulge(pt(v[prev]), pt(v[k]), v[prev].bulge);
    const Seg sn = seg_from_bulge(pt(v[k]), pt(v[nxt]), v[k].bulge);
    const Pt te = tangent(sp, true), ts = tangent(sn, false);
    // Cross product near 0 with a positive dot product means the path runs straight on through k.
    // A cusp, where it turns back on itself, has a negative dot product and goes on to the solver.
    if (std::fabs(te.x * ts.y - te.y * ts.x) < 1e-6 && te.x * ts.x + te.y * ts.y > 0.0) fail(SMOOTH_MSG);
    // The edge midpoints stand in for picks, so among several possible arcs the solver prefers the
    // one touching near the edges themselves.
    const FilletArc f = fillet_segs(sp, sp.point_at(0.5), sn, sn.point_at(0.5), R);
    // The solver works on whole lines and circles, so a tangent point may fall outside its edge;
    // its parameter then leaves 0..1 and the radius is refused. The clamp below only removes the
    // 1e-9 of slack.
    double u1 = sp.param(f.t1, false), u2 = sn.param(f.t2, false);
    const auto on = [](double u) { return u >= -1e-9 && u <= 1.000000001; };
    if (!on(u1) || !on(u2)) fail(ARC_TOO_BIG_MSG);
    u1 = std::clamp(u1, 0.0, 1.0);
    u2 = std::clamp(u2, 0.0, 1.0);
    const Seg rest_p = sp.sub(0.0, u1), rest_n = sn.sub(u2, 1.0);
    // The shortened edge keeps its circle but has a smaller sweep, hence a new bulge. It must be
    // set before replace_vertex, which overwrites it with the fillet's bulge when t1 lies on prev.
    v[prev].bulge = rest_p.length() < 1e-9 ? 0.0 : rest_p.bulge();
    replace_vertex(v, prev, k, nxt, f.t1, f.bulge, f.t2, rest_n.length() < 1e-9 ? 0.0 : rest_n.bulge());
    return v;
}

std::vector<Vertex> corner_vertices(std::vector<Vertex> v, bool closed, std::size_t k, CornerMode mode, double a,
                                    double b) {
    const std::size_t n = v.size();
    if (k >= n || (!closed && (k == 0 || k + 1 >= n)))
        throw std::out_of_range("corner_polyline: not a corner vertex of the polyline");
    const std::size_t prev = (k + n - 1) % n, nxt = (k + 1) % n;
    const Pt A = pt(v[prev]), V = pt(v[k]), B = pt(v[nxt]);
    // A vertex's bulge belongs to the edge that starts there, so the two edges at k are described
    // by prev and k.
    if (std::fabs(v[prev].bulge) > 1e-12 || std::fabs(v[k].bulge) > 1e-12) {
        if (mode == CornerMode::Chamfer) fail(CHAMFER_ARC_MSG);
        if (a <= 0.0) return v;
        if (geom::dist(A, V) < EPS || geom::dist(V, B) < EPS) fail(ZERO_PIECE_MSG);
        return arc_corner(std::move(v), prev, k, nxt, a);
    }
    const double la = geom::dist(A, V), lb = geom::dist(V, B);
    if (la < EPS || lb < EPS) fail(ZERO_PIECE_MSG);
    const CornerCut c = corner_cut(V, unit(A - V), unit(B - V), mode, a, b);
    if (c.t1 > la + 1e-9 || c.t2 > lb + 1e-9) fail(TOO_BIG_EDGES_MSG);
    // Tested only after the checks above, so a zero radius or cut is still refused on parallel or
    // zero-length straight edges.
    if (mode == CornerMode::Fillet ? a <= 0.0 : (a <= 0.0 && b <= 0.0)) return v;
    const double bk = v[k].bulge;
    replace_vertex(v, prev, k, nxt, c.p1, c.bulge, c.p2, bk);
    return v;
}

}  // namespace

std::size_t seg_index(const Polyline& pl, Pt p) {
    std::size_t best = 0;
    double best_d = 0.0;
    for (std::size_t i = 0, n = pl.segment_count(); i < n; ++i) {
        const Segment g = pl.segment(i);
        const double d = seg_from_bulge(g.p1, g.p2, g.bulge).dist(p);
        if (i == 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

std::size_t vertex_between(const Polyline& pl, std::size_t i, std::size_t j) {
    const std::size_t n = pl.vertices.size();
    // Segment x runs from vertex x to the next, so the shared vertex has the index of the later
    // segment. With four vertices, segments 3 and 0 meet at vertex 0, but only if the polyline is
    // closed.
    const auto follows = [&](std::size_t x, std::size_t y) { return (x + 1) % n == y && (pl.closed || x + 1 < n); };
    if (n > 0 && follows(i, j)) return j;
    if (n > 0 && follows(j, i)) return i;
    fail(CORNER_ADJACENT_MSG);
}

std::vector<Vertex> corner_polyline(const Polyline& e, std::size_t k, CornerMode mode, double a, double b) {
    return corner_vertices(e.vertices, e.closed, k, mode, a, b);
}

CornerAll corner_all(const Polyline& e, CornerMode mode, double a, double b) {
    CornerAll out{e.vertices, 0, 0};
    const std::size_t n = e.vertices.size();
    if (!e.closed && n < 3) return out;
    const std::size_t first = e.closed ? 0 : 1;
    const std::size_t last = e.closed ? n : n - 1;  // one past
    // From the last vertex down: the vertices still to do keep their indices
    // while vertices are inserted behind them.
    for (std::size_t k = last; k-- > first;) {
        try {
            // The list is passed by value, so a refused corner leaves out.vertices as it was. Each
            // corner sees edges already shortened by the earlier ones: on a square of side 10 with
            // radius 6, vertex 3 fits and leaves 4 on both its edges, vertex 2 is skipped, vertex
            // 1 fits, vertex 0 is skipped.
            out.vertices = corner_vertices(out.vertices, e.closed, k, mode, a, b);
            ++out.done;
        } catch (const EditError&) {
            ++out.skipped;
        }
    }
    return out;
}

Edit corner_whole(const Document& doc, int eid, CornerMode mode, double a, std::optional<double> b) {
    const Entity* e = doc.entities.get(eid);
    if (!e || e->kind() != Kind::Polyline) fail(WHOLE_KIND_MSG);
    const auto& pl = static_cast<const Polyline&>(*e);
    const CornerAll r = corner_all(pl, mode, a, b.value_or(a));
    // Corners that a zero radius leaves unchanged count as done, so this refuses only when every
    // corner was skipped or there was none.
    if (r.done == 0) fail(WHOLE_NONE_MSG);
    EntityPtr st = pl.state();
    static_cast<Polyline&>(*st).vertices = r.vertices;
    st->invalidate();
    Edit ed;
    ed.set_change(eid, st);
    ed.msg = std::string(corner_word(mode)) + " narożników: " + num::int_text(r.done);
    if (r.skipped > 0) ed.msg += " (pominięto " + num::int_text(r.skipped) + ")";
    return ed;
}

}  // namespace vm::modify
