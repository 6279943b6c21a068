#include "engine/cadtools/measure.h"

#include <string>

#include "core/geom/num.h"
#include "engine/cadtools/chain.h"
#include "engine/cadtools/divide.h"

namespace vm::cadtools {

std::vector<Pt> measure_points(const Entity* e, double step, std::optional<Pt> near) {
    if (!(step > 0.0)) throw EditError(std::string(STEP_MSG));
    const Chain ch = object_chain(e);
    const std::vector<double> cum = lengths(ch.segs);
    const double L = cum.back();
    if (step >= L - 1e-9)
        throw EditError("Odstęp " + geom_fmt(step) + " jest nie krótszy od obiektu (" + geom_fmt(L) + " mm).");
    if (L / step > 10000.0) throw EditError(std::string(TOO_MANY_MSG));
    const bool from_end =
        !ch.closed && near && geom::dist(*near, ch.segs.back().end()) < geom::dist(*near, ch.segs.front().start());
    std::vector<Pt> out;
    for (double s = step; s < L - 1e-9; s += step)
        out.push_back(point_T(ch.segs, T_at_length(ch.segs, cum, from_end ? L - s : s)));
    return out;
}

Edit measure(const Document& doc, int eid, double step, std::optional<Pt> near) {
    const Entity* e = doc.entities.get(eid);
    const std::vector<Pt> pts = measure_points(e, step, near);
    Edit ed;
    for (const Pt& p : pts) ed.adds.push_back(marker(*e, p));
    ed.msg = "Odmierzono co " + geom_fmt(step) + " mm — wstawiono " +
             num::int_text(static_cast<long long>(pts.size())) + " pkt";
    return ed;
}

}  // namespace vm::cadtools
