/*
 * Splits an object into parts of equal arc length, either marking the division points or cutting
 * it into polylines. Both ways turn the object into a chain, sum its lengths and convert each
 * multiple of L / n to a chain parameter. Marking leaves the object in place, while cutting
 * removes it and adds the pieces.
 */
#include "engine/cadtools/divide.h"

#include <string>

#include "core/geom/num.h"
#include "core/modify/entity_segs.h"
#include "engine/cadtools/chain.h"

namespace vm::cadtools {
namespace {

[[noreturn]] void fail(std::string_view msg) { throw EditError(std::string(msg)); }

}  // namespace

EntityPtr marker(const Entity& e, Pt p) {
    EntityPtr m = make<PointEnt>(p);
    m->layer = e.layer;
    return m;
}

std::vector<Pt> divide_points(const Entity* e, int n) {
    if (n < 2 || n > 10000) fail(DIVIDE_COUNT_MSG);
    const Chain ch = object_chain(e);
    const std::vector<double> cum = lengths(ch.segs);
    const double L = cum.back();
    if (L < 1e-9) fail(ZERO_LENGTH_MSG);
    std::vector<Pt> out;
    // An open chain of length 100 with n = 4 gets points at 25, 50 and 75. A closed one also gets
    // its start at 0, so it has n points instead of n - 1.
    for (int i = ch.closed ? 0 : 1; i < n; ++i) out.push_back(point_T(ch.segs, T_at_length(ch.segs, cum, L * i / n)));
    return out;
}

Edit divide(const Document& doc, int eid, int n, bool split) {
    const Entity* e = doc.entities.get(eid);
    Edit ed;
    if (!split) {
        // Runs before marker dereferences e, because it throws when the object is missing.
        const std::vector<Pt> pts = divide_points(e, n);
        for (const Pt& p : pts) ed.adds.push_back(marker(*e, p));
        ed.msg = "Podzielono na " + num::int_text(n) + " równych części — wstawiono " +
                 num::int_text(static_cast<long long>(pts.size())) + " pkt (DXF POINT)";
        return ed;
    }
    if (e && e->kind() == Kind::Ellipse) fail(CUT_ELLIPSE_MSG);
    if (n < 2 || n > 1000) fail(CUT_COUNT_MSG);
    const Chain ch = object_chain(e);
    const std::vector<double> cum = lengths(ch.segs);
    const double L = cum.back();
    if (L < 1e-9) fail(ZERO_LENGTH_MSG);
    std::vector<double> Ts;
    // n pieces need n + 1 bounds, from 0 to the full length L; on a closed chain the first and
    // last are the same place, so the start is always a cut.
    for (int i = 0; i <= n; ++i) Ts.push_back(T_at_length(ch.segs, cum, L * i / n));
    const modify::Attrs at = modify::attrs(*e);
    ed.removes.push_back(eid);
    for (int i = 0; i < n; ++i) {
        const std::vector<modify::Seg> piece = modify::extract(ch.segs, Ts[i], Ts[i + 1]);
        // Empty pieces are left out, which is why the message counts the added pieces rather than
        // using n.
        if (!piece.empty()) ed.adds.push_back(modify::poly_from(piece, false, at));
    }
    ed.msg = "Pocięto na " + num::int_text(static_cast<long long>(ed.adds.size())) + " równych części po " +
             geom_fmt(L / n) + " mm";
    return ed;
}

}  // namespace vm::cadtools
