/*
 * Lengthens the end of a line, arc or open polyline nearer to the pick until it meets the closest
 * crossing with other geometry. The end segment is oriented so that it grows past parameter 1, the
 * crossings are reduced to the smallest parameter beyond that, and the longer piece is turned back
 * and written into the entity's state, which is returned as a change in the Edit. If nothing lies
 * ahead, it throws.
 */
#include "engine/modify/extend.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/geom/num.h"
#include "core/modify/ellipse.h"
#include "core/modify/entity_segs.h"

namespace vm::modify {
namespace {

double degrees(double rad) { return rad * (180.0 / std::numbers::pi); }

// Whether the hit at unclamped parameter t on the working piece s lies
// beyond its end.
bool beyond(const Seg& s, double t) {
    // The margin keeps a boundary that already touches the end from counting as a hit.
    if (!s.is_arc()) return t > 1.0000001;
    // On an arc the parameter comes round to its own start: a quarter arc gets there at t = 4, so
    // hits must stay short of that.
    return t > 1.0000001 && t < TWO_PI / std::fabs(s.sw) - 1e-7;
}

// The new vertices of an open polyline whose end (at_end) or start goes to
// the new piece that ends (or starts) at hit.
void move_polyline_end(Polyline& pl, bool at_end, const Seg& piece, Pt hit) {
    std::vector<Vertex>& v = pl.vertices;
    // Needs at least two vertices, which extend checks; fewer would wrap this unsigned value.
    const std::size_t nseg = v.size() - 1;
    const auto has_length = [&](std::size_t i) {
        return geom::dist({v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}) > EPS;
    };
    if (at_end) {
        // Skips zero-length segments at the tail. For A, B, B the search stops at k = 0, so A gets
        // the bulge and both B vertices move to the hit; leaving one behind would add a segment
        // back to the old end.
        std::size_t k = nseg - 1;
        while (k > 0 && !has_length(k)) --k;
        v[k].bulge = piece.bulge();
        for (std::size_t i = k + 1; i < v.size(); ++i) {
            v[i].x = hit.x;
            v[i].y = hit.y;
        }
    } else {
        std::size_t k = 0;
        while (k + 1 < nseg && !has_length(k)) ++k;
        for (std::size_t i = 0; i <= k; ++i) {
            v[i].x = hit.x;
            v[i].y = hit.y;
        }
        // The bulge belongs to the vertex where its segment starts, here the last one moved.
        v[k].bulge = piece.bulge();
    }
}

}  // namespace

Edit extend(const Document& doc, int eid, Pt pick) {
    const Entity* e = doc.entities.get(eid);
    const bool ok = e && (e->kind() == Kind::Line || e->kind() == Kind::Arc ||
                          (e->kind() == Kind::Polyline && !static_cast<const Polyline&>(*e).closed &&
                           static_cast<const Polyline&>(*e).vertices.size() >= 2));
    if (!ok) throw EditError(std::string(EXTEND_KIND_MSG));
    const std::vector<Seg> segs = segs_of(*e);
    if (segs.empty()) throw EditError(std::string(NO_PIECE_MSG));
    const double T = nearest_T(segs, pick);
    // The middle is taken by segment count, not by length: with 3 segments, T = 1.4 picks the
    // start and 1.6 the end.
    const bool at_end = T > static_cast<double>(segs.size()) / 2.0;
    const Seg s = at_end ? segs.back() : segs.front().reversed();

    // Infinity also marks that no hit was found, tested after the scan.
    double best = std::numeric_limits<double>::infinity();
    Pt hit;
    const auto consider = [&](const std::vector<Pt>& pts) {
        for (const Pt& p : pts) {
            const double t = s.param(p, false);
            if (beyond(s, t) && t < best) {
                best = t;
                hit = p;
            }
        }
    };
    for (const Entity* b : geometry(doc, {eid})) {
        if (b->kind() == Kind::Ellipse) {
            consider(ell_points_with(static_cast<const Ellipse&>(*b), s, true));
            continue;
        }
        for (const Seg& o : segs_of(*b)) consider(intersect(s, o, true, false));
    }
    if (!std::isfinite(best)) throw EditError(std::string(EXTEND_NONE_MSG));

    // An arc keeps its centre and radius and scales its sweep: 90° with best = 1.5 becomes 135°.
    Seg piece = s.is_arc() ? Seg::arc(s.c, s.r, s.a0, s.sw * best) : Seg::line(s.a, hit);
    if (!at_end) piece = piece.reversed();
    // Straight distance between the old and new end, so for an arc it is the chord.
    const double moved = geom::dist(s.end(), hit);

    EntityPtr st = e->state();
    switch (st->kind()) {
    case Kind::Line: {
        auto& l = static_cast<Line&>(*st);
        l.p1 = piece.start();  // the old p1, or the hit on the start side
        l.p2 = piece.end();
        break;
    }
    case Kind::Arc: {
        auto& a = static_cast<Arc&>(*st);
        // The angles are stored counter-clockwise, so a clockwise piece is flipped first; an end
        // at 390° wraps to 30°.
        const Seg ccw = piece.sw < 0.0 ? piece.reversed() : piece;
        a.start = num::fmod_floor(degrees(ccw.a0), 360.0);
        a.end = num::fmod_floor(degrees(ccw.a0 + ccw.sw), 360.0);
        break;
    }
    case Kind::Polyline:
        move_polyline_end(static_cast<Polyline&>(*st), at_end, piece, hit);
        break;
    // The kind check at the top has already refused these.
    case Kind::Entity:
    case Kind::PointEnt:
    case Kind::Circle:
    case Kind::Ellipse:
    case Kind::Text:
    case Kind::LaserText:
    case Kind::Hatch:
    case Kind::Dimension:
        break;
    }
    st->invalidate();
    Edit ed;
    ed.set_change(eid, st);
    ed.msg = "Wydłużono o " + num::shown(moved, 2, false);
    return ed;
}

}  // namespace vm::modify
