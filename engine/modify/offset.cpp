/*
 * Makes parallel copies of drawing objects at distance d on the side of a given point. Lines,
 * arcs, circles and ellipses are handled one by one in offset_entity, while polylines first get a
 * signed distance from offset_side, positive to the left of travel. offset_poly then tries
 * offset_exact, which shifts every piece and rejoins the corners, and falls back to offset_trimmed
 * when that refuses or the result crosses itself. Refusals travel as EditError, and offset_poly
 * catches the one from the exact attempt so that it can still try the other way.
 */
#include "engine/modify/offset.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/finite_entity.h"
#include "core/modify/ellipse.h"
#include "engine/modify/offset_trimmed.h"

namespace vm::modify {
namespace {

constexpr double PI = std::numbers::pi;

double cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }

[[noreturn]] void refuse(std::string_view msg) { throw EditError(std::string(msg)); }

std::string with_comma(std::string t) {
    std::replace(t.begin(), t.end(), '.', ',');
    return t;
}

// The arc of radius d around the corner v from p to q the short way.
Seg corner_arc(Pt v, double d, Pt p, Pt q) {
    const double a0 = std::atan2(p.y - v.y, p.x - v.x);
    const double a1 = std::atan2(q.y - v.y, q.x - v.x);
    return Seg::arc(v, d, a0, num::fmod_floor(a1 - a0 + PI, TWO_PI) - PI);
}

EntityPtr with_attrs(EntityPtr e, const Entity& from) {
    apply_attrs(*e, attrs(from));
    return e;
}

EntityPtr offset_line(const Line& l, double d, Pt side) {
    // Both ends in one place: no direction, hence no side to offset to.
    if (geom::dist(l.p1, l.p2) < EPS) refuse(NO_OFFSET_MSG);
    // A positive cross product puts the point left of the direction p1 to p2; a point on the line
    // counts as left. For (0,0)-(10,0) and side (3,4) it is 40, so off is +d.
    const double off = cross(l.p2 - l.p1, side - l.p1) >= 0.0 ? d : -d;
    const Seg s = offset_seg(Seg::line(l.p1, l.p2), off);
    return make<Line>(s.a, s.b);
}

double new_radius(Pt c, double r, double d, Pt side) {
    // A point exactly on the circle counts as inside. With r = 3 and d = 4, an outside point gives
    // 7 and an inside one gives -1, which is refused.
    const double nr = geom::dist(side, c) > r ? r + d : r - d;
    if (nr <= 1e-7) refuse(RADIUS_MSG);
    return nr;
}

bool closer(const std::optional<Pt>& best, Pt p, Pt v) { return !best || geom::dist(p, v) < geom::dist(*best, v); }

}  // namespace

std::string offset_message(double d, const OffsetResult& r) {
    std::string msg = std::string(OFFSET_MSG_PREFIX) + with_comma(num::general(d, 6));
    if (!r.note.empty()) {
        msg += " — " + r.note;
        if (r.ents.size() > 1) msg += " (" + num::int_text(static_cast<long long>(r.ents.size())) + " kontury)";
    }
    return msg;
}

Edit offset(const Document& doc, int eid, double d, Pt side) {
    const Entity* e = doc.entities.get(eid);
    if (!e || !is_cut_kind(*e)) refuse(PICK_MSG);
    OffsetResult r = offset_entities(*e, d, side);
    Edit ed;
    // Must come before the move below, since the message reads the number of contours from r.ents.
    ed.msg = offset_message(d, r);
    ed.adds = std::move(r.ents);
    return ed;
}

OffsetResult offset_entities(const Entity& e, double d, Pt side) {
    // A polyline with a bad distance falls through to offset_entity, whose first test refuses it
    // with DISTANCE_MSG.
    if (e.kind() == Kind::Polyline && d > 0.0 && std::isfinite(d)) {
        if (!finite_entity(e)) refuse(NO_OFFSET_MSG);
        const PolySide ps = offset_side(static_cast<const Polyline&>(e), d, side);
        return offset_poly(ps.segs, ps.off, d, ps.closed, attrs(e));
    }
    return {{offset_entity(e, d, side)}, ""};
}

EntityPtr offset_entity(const Entity& e, double d, Pt side) {
    // A distance that is not a positive number of millimetres is refused
    // before anything else (an infinite one too: it would leave no geometry).
    if (!(d > 0.0) || !std::isfinite(d)) refuse(DISTANCE_MSG);
    if (!finite_entity(e)) refuse(NO_OFFSET_MSG);
    switch (e.kind()) {
        case Kind::Line: return with_attrs(offset_line(static_cast<const Line&>(e), d, side), e);
        case Kind::Circle: {
            const auto& c = static_cast<const Circle&>(e);
            return with_attrs(make<Circle>(c.center, new_radius(c.center, c.radius, d, side)), e);
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            return with_attrs(make<Arc>(a.center, new_radius(a.center, a.radius, d, side), a.start, a.end), e);
        }
        case Kind::Ellipse: return offset_ellipse(static_cast<const Ellipse&>(e), d, side);
        case Kind::Polyline: {
            const PolySide ps = offset_side(static_cast<const Polyline&>(e), d, side);
            // Only the first contour is returned here; offset_entities gives all of them when the
            // trimmed offset splits. front() is valid because offset_poly throws rather than
            // return an empty list.
            return offset_poly(ps.segs, ps.off, d, ps.closed, attrs(e)).ents.front();
        }
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension: break;
    }
    refuse(NO_OFFSET_MSG);
}

PolySide offset_side(const Polyline& pl, double d, Pt side) {
    PolySide ps;
    ps.segs = segs_of(pl);
    if (ps.segs.empty()) refuse(EMPTY_POLY_MSG);
    // A single piece has no second one to join, so it is handled as open even when the polyline is
    // flagged closed.
    ps.closed = pl.closed && ps.segs.size() > 1;
    if (ps.closed) {
        const bool ccw = signed_area(ps.segs) > 0.0;
        const bool inside = point_in(ps.segs, side);
        // The interior lies left of a counter-clockwise contour and right of a clockwise one.
        // Inside a clockwise contour the test is true == false, giving -d, to the right.
        ps.off = inside == ccw ? d : -d;
        return ps;
    }
    std::size_t best = 0;
    double best_d = 0.0;
    for (std::size_t i = 0; i < ps.segs.size(); ++i) {
        const double di = ps.segs[i].dist(side);
        if (i == 0 || di < best_d) {
            best_d = di;
            best = i;
        }
    }
    const Seg& s = ps.segs[best];
    const double t = s.param(side);
    const Pt p = s.point_at(t);
    Pt tan;
    if (!s.is_arc()) {
        tan = s.b - s.a;
    } else {
        const double th = s.a0 + s.sw * t;
        // This is the counter-clockwise tangent; the next line turns it round for a clockwise arc,
        // so that left of travel means the same as for lines.
        tan = {-std::sin(th), std::cos(th)};
        if (s.sw <= 0.0) tan = {-tan.x, -tan.y};
    }
    ps.off = cross(tan, side - p) >= 0.0 ? d : -d;
    return ps;
}

OffsetResult offset_poly(const std::vector<Seg>& segs, double off, double d, bool closed, const Attrs& a) {
    std::optional<std::string> exact_error;
    try {
        const std::vector<Seg> exact = offset_exact(segs, off, d, closed);
        if (!self_intersects(exact, closed)) return {{poly_from(exact, closed, a)}, ""};
    } catch (const EditError& e) {
        // Kept so that, if trimming leaves nothing either, the user sees the more specific reason.
        exact_error = e.what();
    }
    const std::vector<Chain> chains = offset_trimmed(segs, off, d, closed);
    if (chains.empty()) throw EditError(exact_error ? *exact_error : std::string(CONTOUR_VANISH_MSG));
    OffsetResult r;
    r.note = std::string(TRIMMED_NOTE);
    for (const Chain& c : chains) r.ents.push_back(poly_from(c, closed, a));
    return r;
}

// Works in passes: drop arcs whose radius vanishes, join each survivor to the next, check that no
// piece has turned round, then emit the pieces with any corner arcs between them. offs, src, gap
// and corner share the survivor's index k; src leads back to the source piece.
std::vector<Seg> offset_exact(const std::vector<Seg>& segs, double off, double d, bool closed) {
    const std::size_t m = segs.size();
    std::vector<Seg> offs;         // the surviving offsets
    std::vector<std::size_t> src;  // their source primitives
    std::vector<bool> vanished(m, false);
    for (std::size_t i = 0; i < m; ++i) {
        const Seg& s = segs[i];
        // Left of a counter-clockwise arc is towards its centre, so a positive off shrinks it; for
        // a clockwise arc it is the other way round.
        if (s.is_arc() && (s.sw > 0.0 ? s.r - off : s.r + off) <= 1e-7) {
            if (m == 1) refuse(ARC_VANISH_MSG);
            vanished[i] = true;
            continue;
        }
        offs.push_back(offset_seg(s, off));
        src.push_back(i);
    }
    const std::size_t n = offs.size();
    if ((closed && n < 2) || n == 0) refuse(CONTOUR_VANISH_MSG);
    // Whether vanished primitives lie between survivor k and the next one.
    std::vector<bool> gap(n, false);
    for (std::size_t k = 0; k + 1 < n; ++k) gap[k] = src[k + 1] > src[k] + 1;
    // The last survivor's neighbour is the first one, across the seam. With m = 5 and survivors
    // from 1 to 3, one piece is lost after and one before: (4 - 3) + 1 = 2, so there is a gap.
    gap[n - 1] = closed ? (m - 1 - src[n - 1]) + src[0] > 0 : src[n - 1] < m - 1;
    // The free end of an open chain has no neighbour that could be extended to replace a lost
    // piece.
    if (!closed && (vanished.front() || vanished.back())) refuse(END_ARC_VANISH_MSG);

    std::vector<std::optional<Seg>> corner(n);
    const auto join = [&](std::size_t i, std::size_t j) {
        const Pt P = offs[i].end(), Q = offs[j].start();
        if (geom::dist(P, Q) < 1e-7) return;  // tangent continuation
        const Pt V = segs[src[i]].end();
        std::optional<Pt> X;
        for (const Pt& x : intersect(offs[i], offs[j], true, true))
            if (closer(X, x, V)) X = x;
        // A very sharp corner would throw its mitre far out, so beyond 25 d it is rounded by an
        // arc around V. Across a gap the mitre is taken at any distance, because the two pieces do
        // not share V and no arc around it would connect them.
        const bool mitre = gap[i] || (X && geom::dist(*X, V) < 25.0 * d);
        if (gap[i] && !X) refuse(CONTOUR_VANISH_MSG);
        if (mitre) {
            offs[i] = set_end(offs[i], *X);
            offs[j] = set_start(offs[j], *X);
        } else {
            corner[i] = corner_arc(V, d, P, Q);
        }
    };
    for (std::size_t i = 0; i + 1 < n; ++i) join(i, i + 1);
    if (closed) join(n - 1, 0);

    for (std::size_t k = 0; k < n; ++k) {
        const Seg& s = segs[src[k]];
        const Seg& o = offs[k];
        if (!o.is_arc()) {
            // Joining can push a line's ends past each other. On a square of side 4 offset inwards
            // by 3, the side (4,0) becomes (-2,0), the dot product is -8, and the piece is
            // refused.
            if (dot(s.b - s.a, o.b - o.a) <= 1e-9 || o.length() < 1e-7) refuse(PIECE_VANISH_MSG);
        } else if ((o.sw > 0.0) != (s.sw > 0.0) || std::fabs(o.sw) > std::fabs(s.sw) + PI + 1e-6) {
            refuse(ARC_PIECE_VANISH_MSG);
        }
    }
    std::vector<Seg> out;
    out.reserve(2 * n);
    for (std::size_t k = 0; k < n; ++k) {
        out.push_back(offs[k]);
        if (corner[k]) out.push_back(*corner[k]);
    }
    if (closed && n < m && std::fabs(signed_area(out)) < 1e-6) refuse(CONTOUR_VANISH_MSG);
    return out;
}

Seg set_end(const Seg& s, Pt p) {
    if (!s.is_arc()) return Seg::line(s.a, p);
    const double ang = std::atan2(p.y - s.c.y, p.x - s.c.x);
    // The sweep keeps its sign. From a0 = 0 to a point at -90 degrees, a counter-clockwise arc
    // turns 270 and a clockwise one -90; a turn of zero is taken as the full circle.
    double sw = s.sw >= 0.0 ? num::fmod_floor(ang - s.a0, TWO_PI) : -num::fmod_floor(s.a0 - ang, TWO_PI);
    if (std::fabs(sw) < 1e-9) sw = s.sw >= 0.0 ? TWO_PI : -TWO_PI;
    return Seg::arc(s.c, s.r, s.a0, sw);
}

Seg set_start(const Seg& s, Pt p) { return set_end(s.reversed(), p).reversed(); }

bool self_intersects(const std::vector<Seg>& segs, bool closed) {
    const std::size_t n = segs.size();
    if (n < 3) return false;
    std::vector<Box> boxes;
    boxes.reserve(n);
    for (const Seg& s : segs) boxes.push_back(seg_bbox(s));
    for (const auto& [i, j] : pairs(boxes)) {
        std::optional<Pt> shared;
        if (j == i + 1)
            shared = segs[i].end();
        else if (closed && i == 0 && j == n - 1)
            shared = segs[0].start();
        // Neighbours may meet at their common end, but a second crossing elsewhere still counts.
        for (const Pt& p : intersect(segs[i], segs[j]))
            if (!shared || geom::dist(p, *shared) > 1e-6) return true;
    }
    return false;
}

EntityPtr offset_ellipse(const Ellipse& e, double d, Pt side) {
    const EllAxes ax = ell_axes(e);
    // Without extent the outline has no normal anywhere (or at its ends).
    if (ax.a < EPS || ax.b < EPS) refuse(NO_OFFSET_MSG);
    const Pt loc = ell_local(e, side);
    const bool inward = loc.x * loc.x + loc.y * loc.y < 1.0;
    // Unlike in the other functions, a positive off here points outwards, to match the normal used
    // in the sampling loop.
    const double off = inward ? -d : d;
    const double lo = std::min(ax.a, ax.b), hi = std::max(ax.a, ax.b);
    // The tightest curvature is at the ends of the long axis. Half-axes 10 and 5 give 25 / 10 =
    // 2.5, and an inward offset that reaches this radius would form a cusp.
    const double rmin = lo * lo / hi;
    if (inward && d >= rmin - 1e-9)
        refuse("Odsunięcie do środka musi być mniejsze niż najmniejszy promień krzywizny elipsy (" +
               with_comma(num::fixed(rmin, 2)) + " mm).");
    const double sw = e.sweep();
    const bool full = e.is_full();
    // A full ellipse gets 2048 steps and a quarter 512, with at least 64 for short arcs.
    const int n = std::max(64, static_cast<int>(std::ceil(2048.0 * sw / TWO_PI)));
    const Pt maj = e.major, mi = e.minor();
    std::vector<Pt> pts;
    pts.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = e.start + sw * i / n;
        const Pt dv = maj * -std::sin(t) + mi * std::cos(t);
        const double len = std::hypot(dv.x, dv.y);
        const Pt p = e.point_at(t);
        pts.push_back({p.x + off * dv.y / len, p.y - off * dv.x / len});
    }
    // Rounding in sin and cos can leave the last sample slightly off the first; a closed outline
    // needs them identical.
    if (full) pts.back() = pts.front();
    EntityPtr out = make<Polyline>(geom::fit_arcs(pts, full, ELL_TOL), full);
    return with_attrs(std::move(out), e);
}

}  // namespace vm::modify
