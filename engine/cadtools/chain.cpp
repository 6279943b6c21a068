/*
 * Turns a picked object into an ordered list of segments and converts between arc length and
 * position along it. object_chain comes first and rejects unsuitable or empty objects. lengths
 * then builds the running sums that T_at_length and len_at_T need, and point_T turns a parameter
 * into a point. The sums passed in must come from the same segments.
 */
#include "engine/cadtools/chain.h"

#include <algorithm>
#include <cmath>

#include "core/geom/num.h"
#include "core/model/edit.h"
#include "core/modify/entity_segs.h"

namespace vm::cadtools {

using modify::Seg;

Chain object_chain(const Entity* e) {
    if (!e) throw EditError(std::string(PICK_MSG));
    bool closed = false;
    switch (e->kind()) {
        case Kind::Line:
        case Kind::Arc: break;
        case Kind::Circle: closed = true; break;
        case Kind::Ellipse: closed = static_cast<const Ellipse&>(*e).is_full(); break;
        case Kind::Polyline: closed = static_cast<const Polyline&>(*e).closed; break;
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension: throw EditError(std::string(PICK_MSG));
    }
    Chain c{modify::segs_of(*e), closed};
    if (c.segs.empty()) throw EditError(std::string(EMPTY_MSG));
    return c;
}

// Segments of length 3 and 4 give 0, 3, 7, so cum[i] is the length before segment i.
std::vector<double> lengths(const std::vector<Seg>& segs) {
    std::vector<double> cum{0.0};
    cum.reserve(segs.size() + 1);
    for (const Seg& s : segs) cum.push_back(cum.back() + s.length());
    return cum;
}

double T_at_length(const std::vector<Seg>& segs, const std::vector<double>& cum, double d) {
    d = std::clamp(d, 0.0, cum.back());
    // The first primitive i with d <= cum[i + 1] + 1e-12; the running sums
    // never fall, so a binary search finds what a walk from the start would.
    const auto it = std::lower_bound(cum.begin() + 1, cum.end(), d, [](double c, double v) { return c + 1e-12 < v; });
    if (it == cum.end()) return static_cast<double>(segs.size());
    // The search starts at cum[1], hence the extra 1 taken off. With sums 0, 3, 7 and d = 5, i is
    // 1 and the result 1 + (5 - 3) / 4 = 1.5.
    const auto i = static_cast<std::size_t>(it - cum.begin() - 1);
    const double len = segs[i].length();
    // Avoids dividing by the length of a segment that has practically none.
    if (len <= 1e-12) return static_cast<double>(i);
    return static_cast<double>(i) + (d - cum[i]) / len;
}

Pt point_T(const std::vector<Seg>& segs, double T) {
    // Capping i at the last segment makes T = n its end, with t = 1, instead of an index past the
    // list. segs must not be empty, since size() - 1 is unsigned and would wrap.
    const double i = std::clamp(std::floor(T), 0.0, static_cast<double>(segs.size() - 1));
    return segs[static_cast<std::size_t>(i)].point_at(T - i);
}

double len_at_T(const std::vector<Seg>& segs, const std::vector<double>& cum, double T) {
    const double i = std::clamp(std::floor(T), 0.0, static_cast<double>(segs.size() - 1));
    const auto k = static_cast<std::size_t>(i);
    return cum[k] + segs[k].length() * (T - i);
}

std::string geom_fmt(double v) { return num::shown(v, 3); }

}  // namespace vm::cadtools
