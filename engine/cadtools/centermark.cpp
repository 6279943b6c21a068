/*
 * Builds axis lines for holes and between straight edges. For holes, centermark asks circle_of for
 * a centre and radius per object, drops centres already marked or repeated, and has
 * centermark_lines draw the cross. For edges, centerline gets the two picked sides from
 * line_seg_at and leaves the construction to centerline_geometry. Both ways end in axis_line,
 * which sets the linetype that axis_midpoints looks for, so crosses drawn earlier are recognised
 * on a later call.
 */
#include "engine/cadtools/centermark.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/modify/entity_segs.h"
#include "core/modify/seg.h"

namespace vm::cadtools {

namespace {

using modify::Seg;

constexpr double EPS = 1e-9;

double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }
double cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
double len(Pt a) { return std::hypot(a.x, a.y); }

// Only ASCII letters are changed, which is enough to match AXIS_LINETYPE whatever the case of the
// stored name.
std::string upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

EntityPtr axis_line(Pt a, Pt b, const std::string& layer) {
    EntityPtr l = make<Line>(a, b);
    l->layer = layer;
    l->linetype = std::string(AXIS_LINETYPE);
    return l;
}

// The midpoints of the lines drawn in the axis linetype of their own: a
// centre lying there is marked already.
std::vector<Pt> axis_midpoints(const Document& doc) {
    std::vector<Pt> out;
    for (const auto& e : doc.entities) {
        if (e->kind() != Kind::Line || !e->linetype || upper(*e->linetype) != AXIS_LINETYPE) continue;
        const auto& l = static_cast<const Line&>(*e);
        out.push_back((l.p1 + l.p2) * 0.5);
    }
    return out;
}

// Ends the message with the bracket that the callers open before "warstwa".
const std::string AXIS_NOTE = std::string(", linia osiowa — nie trafia do cięcia)");

}  // namespace

std::vector<EntityPtr> centermark_lines(Pt center, double r, double ext, double angle, const std::string& layer) {
    const double L = r + ext;
    std::vector<EntityPtr> out;
    for (const double a : {angle, angle + 90.0}) {
        const double rad = a * std::numbers::pi / 180.0;
        Pt u{std::cos(rad), std::sin(rad)};
        // cos 90° is not exactly 0 in binary: a vertical axis stays vertical.
        if (std::fabs(u.x) < 1e-12) u.x = 0.0;
        if (std::fabs(u.y) < 1e-12) u.y = 0.0;
        // Both lines have the centre as their midpoint, and axis_midpoints relies on this to see
        // that a hole is marked.
        out.push_back(axis_line(center - u * L, center + u * L, layer));
    }
    return out;
}

std::optional<CircleOf> circle_of(const Entity* e, std::optional<Pt> pick) {
    if (!e) return std::nullopt;
    if (e->kind() == Kind::Circle) {
        const auto& c = static_cast<const Circle&>(*e);
        return CircleOf{c.center, c.radius};
    }
    if (e->kind() == Kind::Arc) {
        const auto& a = static_cast<const Arc&>(*e);
        return CircleOf{a.center, a.radius};
    }
    if (e->kind() != Kind::Polyline) return std::nullopt;
    const auto& pl = static_cast<const Polyline&>(*e);
    if (pick) {
        std::optional<CircleOf> best;
        double best_d = std::numeric_limits<double>::infinity();
        for (const Segment& s : pl.segments()) {
            // Straight sides have no circle, and a side without length has no chord to derive one
            // from.
            if (std::fabs(s.bulge) < 1e-12 || geom::dist(s.p1, s.p2) < EPS) continue;
            const geom::BulgeArc ba = geom::bulge_arc(s.p1, s.p2, s.bulge);
            const Pt c{ba.cx, ba.cy};
            // Measured to the full circle, not to the drawn stretch of the arc, so a pick close to
            // the circle's continuation counts as near too.
            const double d = std::fabs(geom::dist(*pick, c) - ba.r);
            if (d < best_d) {
                best_d = d;
                best = CircleOf{c, ba.r};
            }
        }
        if (best) return best;
    }
    // Reached without a pick, or when the polyline has no usable arc. An open outline then has no
    // centre to mark.
    if (!pl.closed) return std::nullopt;
    // The exact box of the outline: its arcs bulge past their vertices.
    const std::vector<Seg> segs = modify::segs_of(pl);
    if (segs.empty()) return std::nullopt;
    Box b = modify::seg_bbox(segs.front());
    for (const Seg& s : segs) {
        const Box q = modify::seg_bbox(s);
        b = Box{std::min(b.xmin, q.xmin), std::min(b.ymin, q.ymin), std::max(b.xmax, q.xmax), std::max(b.ymax, q.ymax)};
    }
    // A box of 40 by 20 gives r = 20, so both axes of the cross reach past the longer side.
    return CircleOf{{(b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2}, std::max(b.xmax - b.xmin, b.ymax - b.ymin) / 2};
}

Edit centermark(const Document& doc, const std::vector<int>& ids, double ext, std::optional<Pt> pick) {
    // Collected once before the loop: the crosses added below go only into the Edit, so repeats
    // within this call must be caught by seen.
    const std::vector<Pt> marked = axis_midpoints(doc);
    std::set<std::pair<double, double>> seen;
    Edit ed;
    int crosses = 0;
    for (int id : ids) {
        const std::optional<CircleOf> c = circle_of(doc.entities.get(id), pick);
        if (!c) continue;
        // Holes sharing a centre, such as two concentric circles, get one cross, sized by the
        // first of them in ids.
        if (!seen.insert({num::round_binary(c->center.x, 6), num::round_binary(c->center.y, 6)}).second) continue;
        if (std::any_of(marked.begin(), marked.end(), [&](Pt m) { return geom::dist(m, c->center) < 1e-6; })) continue;
        for (EntityPtr& l : centermark_lines(c->center, c->r, ext)) ed.adds.push_back(std::move(l));
        ++crosses;
    }
    if (crosses == 0) throw EditError(std::string(CENTERMARK_NONE_MSG));
    ed.msg = "Osie otworów: " + num::int_text(crosses) + "  (warstwa " + AXIS_LAYER + AXIS_NOTE;
    return ed;
}

std::pair<Pt, Pt> line_seg_at(const Entity* e, Pt p) {
    if (!e || (e->kind() != Kind::Line && e->kind() != Kind::Polyline))
        throw EditError(std::string(CENTERLINE_KIND_MSG));
    // Points into segs below, so the ends are copied into the returned pair before segs goes away.
    const Seg* best = nullptr;
    double best_d = std::numeric_limits<double>::infinity();
    const std::vector<Seg> segs = modify::segs_of(*e);
    for (const Seg& s : segs) {
        // Arcs and sides without length are passed over, so the result has a direction that
        // centerline_geometry can normalise.
        if (s.is_arc() || geom::dist(s.a, s.b) <= EPS) continue;
        const double d = s.dist(p);
        if (d < best_d) {
            best_d = d;
            best = &s;
        }
    }
    if (!best) throw EditError(std::string(CENTERLINE_NO_STRAIGHT_MSG));
    return {best->a, best->b};
}

CenterLine centerline_geometry(Pt a1, Pt b1, Pt a2, Pt b2, double ext, std::optional<Pt> p1, std::optional<Pt> p2) {
    const double l1 = len(b1 - a1), l2 = len(b2 - a2);
    // Edges come from line_seg_at, which never gives one without length.
    if (l1 <= EPS || l2 <= EPS) throw EditError(std::string(CENTERLINE_NO_STRAIGHT_MSG));
    const Pt u1 = (b1 - a1) * (1.0 / l1), u2 = (b2 - a2) * (1.0 / l2);
    const Pt ends[] = {a1, b1, a2, b2};
    // For unit vectors the cross product is the sine of the angle between them. Its absolute value
    // makes edges drawn in opposite directions count as parallel too.
    if (std::fabs(cross(u1, u2)) < std::sin(PARALLEL_TOL_DEG * std::numbers::pi / 180.0)) {
        const Pt n{-u1.y, u1.x};
        // The signed distance from the first edge to the second along the normal n. For
        // (0,0)-(100,0) and (0,20)-(100,20), n is (0,1), the gap is 20 and c is (0,10).
        const double gap = dot(a2 - a1, n);
        if (std::fabs(gap) < EPS) throw EditError(std::string(CENTERLINE_COLLINEAR_MSG));
        const Pt c = a1 + n * (gap / 2);
        // All four ends are projected on the axis, so it spans both edges even when they are
        // shifted against each other: 0 to 100 and 50 to 150 give 0 to 150, before ext is added.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const Pt q : ends) {
            const double t = dot(q - c, u1);
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        return {c + u1 * (lo - ext), c + u1 * (hi + ext),
                "linie równoległe, odstęp " + num::shown(std::fabs(gap), 3) + " mm"};
    }
    // The vertex: where the two infinite lines cross.
    const Pt X = a1 + u1 * (cross(a2 - a1, u2) / cross(u1, u2));
    // Each arm points from the vertex toward its pick, or toward the edge's
    // farther end when the pick says nothing.
    const auto arm = [&](Pt a, Pt b, Pt u, std::optional<Pt> pick) {
        // The sign of the projection tells on which side of the vertex the pick lies. A pick that
        // projects onto the vertex itself decides nothing, so the farther end is used instead.
        double s = pick ? dot(*pick - X, u) : 0.0;
        if (!pick || std::fabs(s) < EPS) s = dot((len(a - X) >= len(b - X) ? a : b) - X, u);
        return s >= 0 ? u : u * -1.0;
    };
    const Pt d1 = arm(a1, b1, u1, p1), d2 = arm(a2, b2, u2, p2);
    const Pt sum = d1 + d2;
    // The sum of two unit vectors points along the bisector. It has length because d1 and d2 are
    // not opposite, which the parallel test has ruled out.
    const Pt bis = sum * (1.0 / len(sum));
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const Pt q : ends) {
        const double t = dot(q - X, bis);
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    // All four ends project at or behind the vertex, so no part of the edges lies along the chosen
    // bisector.
    if (hi <= EPS) throw EditError(std::string(CENTERLINE_BEHIND_MSG));
    // Rounding can push the dot product slightly past 1 or -1, where acos would give NaN.
    const double angle = std::acos(std::clamp(dot(d1, d2), -1.0, 1.0)) * 180.0 / std::numbers::pi;
    // The axis starts no farther back than ext behind the vertex, even if an edge runs through it.
    // For (10,0)-(50,0) and (0,10)-(0,50) without picks, the projections run from about 7.07 to
    // 35.36, so with ext = 3 the axis covers 4.07 to 38.36 from the vertex.
    return {X + bis * (std::max(0.0, lo) - ext), X + bis * (hi + ext), "dwusieczna kąta " + num::shown(angle, 2) + "°"};
}

Edit centerline(const Document& doc, int e1id, Pt p1, int e2id, Pt p2, double ext) {
    const auto [a1, b1] = line_seg_at(doc.entities.get(e1id), p1);
    const auto [a2, b2] = line_seg_at(doc.entities.get(e2id), p2);
    // The ends are compared in both directions, but only for picks on one object; different sides
    // of one polyline pass. Two separate objects on one line are refused later by the collinear
    // test.
    if (e1id == e2id && ((a1 == a2 && b1 == b2) || (a1 == b2 && b1 == a2)))
        throw EditError(std::string(CENTERLINE_SAME_MSG));
    const CenterLine g = centerline_geometry(a1, b1, a2, b2, ext, p1, p2);
    Edit ed;
    ed.adds.push_back(axis_line(g.start, g.end, AXIS_LAYER));
    ed.msg = "Oś między liniami: " + g.description + ", długość " + num::shown(geom::dist(g.start, g.end), 2, false) +
             " mm  (warstwa " + AXIS_LAYER + AXIS_NOTE;
    return ed;
}

}  // namespace vm::cadtools
