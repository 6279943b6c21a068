/*
 * Cuts an object by turning it into a chain of segments, mapping the picks to chain parameters and
 * extracting the stretches that stay. break_entity chooses the path: one point, two points on a
 * closed chain, or two points on an open one. Each path builds an Edit that removes the original
 * and adds its pieces with the original's attributes. Refusals throw through fail, so a partly
 * filled Edit never reaches the caller.
 */
#include "engine/cadtools/break.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "core/modify/entity_segs.h"
#include "engine/cadtools/chain.h"

namespace vm::cadtools {
namespace {

using modify::Seg;

[[noreturn]] void fail(std::string_view msg) { throw EditError(std::string(msg)); }

double degrees(double rad) { return rad * (180.0 / std::numbers::pi); }

// Lays the loop out twice so that a stretch across its seam is one rising range. With 4 segments,
// the part from 3.5 round to 1.5 is 3.5 to 5.5.
std::vector<Seg> doubled(const std::vector<Seg>& segs) {
    std::vector<Seg> d(segs);
    d.insert(d.end(), segs.begin(), segs.end());
    return d;
}

Edit one_point(const Entity& e, const Chain& ch, double T1) {
    const double n = static_cast<double>(ch.segs.size());
    const modify::Attrs at = modify::attrs(e);
    Edit ed;
    ed.removes.push_back(e.id);
    if (e.kind() == Kind::Circle) fail(BREAK_CIRCLE_ONE_MSG);
    if (ch.closed) {
        const double t = num::fmod_floor(T1, n);
        // One full turn starting at the cut: with n = 4 and t = 1.5 it takes 1.5 to 5.5, so the
        // new open polyline starts and ends at the cut point.
        const std::vector<Seg> loop = modify::extract(doubled(ch.segs), t, t + n);
        if (loop.empty()) fail(BREAK_FAILED_MSG);
        ed.adds.push_back(modify::poly_from(loop, false, at));
        ed.msg = "Przerwano w punkcie — kontur jest teraz otwarty";
        return ed;
    }
    if (T1 < 1e-7 || T1 > n - 1e-7) fail(BREAK_END_MSG);
    const std::vector<Seg> a = modify::extract(ch.segs, 0.0, T1);
    const std::vector<Seg> b = modify::extract(ch.segs, T1, n);
    if (a.empty() || b.empty()) fail(BREAK_NEAR_END_MSG);
    ed.adds.push_back(modify::poly_from(a, false, at));
    ed.adds.push_back(modify::poly_from(b, false, at));
    ed.msg = "Przerwano w punkcie — 2 części";
    return ed;
}

Edit two_points_closed(const Entity& e, const Chain& ch, double T1, double T2) {
    const double n = static_cast<double>(ch.segs.size());
    T1 = num::fmod_floor(T1, n);
    T2 = num::fmod_floor(T2, n);
    if (std::fabs(T1 - T2) < 1e-7) fail(BREAK_SAME_MSG);
    // Keeps what lies from the second point on to the first. With n = 4, T1 = 1 and T2 = 3 that is
    // 3 to 5; with T1 = 3 and T2 = 1, T2 is moved up a turn and the range is 5 to 7, which is
    // sides 1 to 3 again.
    const std::vector<Seg> kept = modify::extract(doubled(ch.segs), T2 <= T1 ? T2 + n : T2, T1 + n);
    if (kept.empty()) fail(BREAK_ALL_CLOSED_MSG);
    Edit ed;
    ed.removes.push_back(e.id);
    if (e.kind() == Kind::Circle) {
        const auto& c = static_cast<const Circle&>(e);
        // The kept part may consist of several segments, so their sweeps are added up. A circle
        // cut at 0 and 90 degrees keeps a start of 90 and a sweep of 270; the end, 360, is folded
        // to 0.
        double sweep = 0.0;
        for (const Seg& s : kept) sweep += s.sw;
        const double a0 = kept.front().a0;
        EntityPtr arc = make<Arc>(c.center, c.radius, num::fmod_floor(degrees(a0), 360.0),
                                  num::fmod_floor(degrees(a0 + sweep), 360.0));
        modify::apply_attrs(*arc, modify::attrs(e));
        ed.adds.push_back(arc);
    } else {
        ed.adds.push_back(modify::poly_from(kept, false, modify::attrs(e)));
    }
    ed.msg = "Przerwano — usunięty fragment między punktami";
    return ed;
}

}  // namespace

Edit break_entity(const Document& doc, int eid, Pt p1, std::optional<Pt> p2) {
    const Entity* e = doc.entities.get(eid);
    if (e && e->kind() == Kind::Ellipse) fail(BREAK_ELLIPSE_MSG);
    // Throws for a null e, so the dereferences below are reached only with a real object.
    const Chain ch = object_chain(e);
    const double n = static_cast<double>(ch.segs.size());
    const double T1 = modify::nearest_T(ch.segs, p1);
    if (!p2) return one_point(*e, ch, T1);
    const double T2 = modify::nearest_T(ch.segs, *p2);
    if (ch.closed) return two_points_closed(*e, ch, T1, T2);

    const double lo = std::min(T1, T2), hi = std::max(T1, T2);
    if (hi - lo < 1e-7) return one_point(*e, ch, T1);
    const modify::Attrs at = modify::attrs(*e);
    Edit ed;
    ed.removes.push_back(eid);
    // A pick at an end of the object leaves nothing on that side; the empty piece is skipped, and
    // the message then uses its singular form.
    for (const std::vector<Seg>& piece : {modify::extract(ch.segs, 0.0, lo), modify::extract(ch.segs, hi, n)})
        if (!piece.empty()) ed.adds.push_back(modify::poly_from(piece, false, at));
    if (ed.adds.empty()) fail(BREAK_ALL_OPEN_MSG);
    const bool one = ed.adds.size() == 1;
    ed.msg = std::string("Przerwano — zostaj") + (one ? "e" : "ą") + " " +
             num::int_text(static_cast<long long>(ed.adds.size())) + " częś" + (one ? "ć" : "ci");
    return ed;
}

}  // namespace vm::cadtools
