/*
 * Draws a circle of given radius tangent to two picked objects. seg_at reduces each object to the
 * segment nearest its pick, fillet_segs finds the centre from both segments and picks, and
 * circle_ttr wraps the result in an Edit.
 */
#include "engine/cadtools/circle_ttr.h"

#include <limits>

#include "engine/cadtools/chain.h"
#include "engine/modify/fillet_segs.h"

namespace vm::cadtools {

using modify::Seg;

Seg seg_at(const Entity* e, Pt p) {
    if (e && e->kind() == Kind::Ellipse) throw EditError(std::string(TTR_ELLIPSE_MSG));
    const Chain ch = object_chain(e);
    const Seg* best = nullptr;
    double best_d = std::numeric_limits<double>::infinity();
    for (const Seg& s : ch.segs) {
        const double d = s.dist(p);
        if (d < best_d) {
            best_d = d;
            best = &s;
        }
    }
    // A chain is never empty here and no distance is NaN for finite input;
    // the first primitive stands in for a pick that measures as NaN.
    const Seg& s = best ? *best : ch.segs.front();
    // Keeps the arc's centre and radius but sweeps a full turn from 0. The segment is returned by
    // value because ch ends with this function.
    return s.is_arc() ? Seg::arc(s.c, s.r, 0.0, modify::TWO_PI) : s;
}

Edit circle_ttr(const Document& doc, int e1id, Pt p1, int e2id, Pt p2, double R) {
    const Entity* e1 = doc.entities.get(e1id);
    const Seg s1 = seg_at(e1, p1);
    const Seg s2 = seg_at(doc.entities.get(e2id), p2);
    modify::FilletArc f;
    try {
        f = modify::fillet_segs(s1, p1, s2, p2, R);
    } catch (const EditError&) {
        // Any EditError from the solver becomes this one text, which names the radius the user can
        // change.
        throw EditError("Nie da się wpisać okręgu R" + geom_fmt(R) + " stycznego do tych obiektów — zmień promień.");
    }
    EntityPtr c = make<Circle>(f.c, R);
    // e1 is not null here: seg_at has already thrown for a missing object.
    c->layer = e1->layer;
    Edit ed;
    ed.adds.push_back(std::move(c));
    ed.msg = "Okrąg styczny R" + geom_fmt(R) + " (Ø" + geom_fmt(2 * R) + "), środek " + geom_fmt(f.c.x) + "; " +
             geom_fmt(f.c.y);
    return ed;
}

}  // namespace vm::cadtools
