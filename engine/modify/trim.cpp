/*
 * Works out what is left of a picked object once the piece under the pick is taken away, and
 * returns it as an Edit without touching the document. trim() looks up the entity and branches:
 * ellipses are handled in angle parameters by trim_ellipse, the rest as a chain of primitives
 * whose cut positions come from cut_params. Both paths then look for the nearest cut on either
 * side of the pick. Open shapes leave up to two pieces, while closed ones leave one piece that may
 * run through their start point.
 */
#include "engine/modify/trim.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/geom/num.h"
#include "core/modify/ellipse.h"
#include "core/modify/entity_segs.h"

namespace vm::modify {
namespace {

constexpr std::string_view EMPTY_MSG = "Pusty obiekt.";

Edit remove_whole(const Entity& e) {
    Edit ed;
    ed.removes = {e.id};
    ed.msg = std::string(WHOLE_MSG);
    return ed;
}

Edit replaced(const Entity& e, std::vector<EntityPtr> adds) {
    Edit ed;
    ed.removes = {e.id};
    ed.adds = std::move(adds);
    ed.msg = std::string(TRIM_MSG);
    return ed;
}

// Sorted values, those within tol of the value last kept dropped.
std::vector<double> sorted_unique(std::vector<double> v, double tol) {
    std::sort(v.begin(), v.end());
    std::vector<double> out;
    // The distance is taken from the last kept value, not from the previous input, so a run of
    // close values cannot vanish as a whole: with tol 1, the values 0, 0.6 and 1.2 give 0 and 1.2.
    for (double x : v)
        if (out.empty() || x - out.back() > tol) out.push_back(x);
    return out;
}

// Reduced modulo m, rounded half to even to `places` decimals, without
// duplicates, sorted.
std::vector<double> reduced(const std::vector<double>& v, double m, int places) {
    std::vector<double> r;
    r.reserve(v.size());
    // Rounding puts nearly equal cuts on the same decimal, which lets the exact comparison of
    // std::unique below merge them. That in turn needs the sort, since unique looks at adjacent
    // values.
    for (double x : v) r.push_back(num::round_binary(num::fmod_floor(x, m), places));
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

std::string cut_count_msg(std::string_view head, std::size_t n, std::string_view tail) {
    return std::string(head) + num::int_text(static_cast<long long>(n)) + std::string(tail);
}

EntityPtr elliptical_arc(const Ellipse& e, double t0, double t1, const Attrs& a) {
    // Both angles are reduced to one turn, so an arc running through angle zero has a start
    // greater than its end.
    EntityPtr out = make<Ellipse>(e.center, e.major, e.ratio, num::fmod_floor(t0, TWO_PI), num::fmod_floor(t1, TWO_PI));
    apply_attrs(*out, a);
    return out;
}

Edit trim_ellipse(const Document& doc, const Ellipse& e, Pt pick, const SpatialIndex* index) {
    std::vector<double> cuts;
    for (const Entity* o : geometry_in(doc, e.bbox(), e.id, index)) {
        std::vector<double> c;
        if (o->kind() == Kind::Ellipse) {
            c = ell_cuts(e, static_cast<const Ellipse&>(*o));
            cuts.insert(cuts.end(), c.begin(), c.end());
            continue;
        }
        for (const Seg& s : segs_of(*o)) {
            c = ell_cuts(e, s);
            cuts.insert(cuts.end(), c.begin(), c.end());
        }
    }
    // The pick becomes an angle parameter on the same scale as the cuts, so the two can be
    // compared directly.
    const double T = ell_param(e, pick);
    const Attrs at = attrs(e);
    if (e.is_full()) {
        const std::vector<double> c = reduced(cuts, TWO_PI, 10);
        if (c.empty()) return remove_whole(e);
        // One cut gives no second border for the piece, so this is refused with an explanation
        // rather than treated as uncut.
        if (c.size() == 1)
            throw EditError(cut_count_msg(
                "Nie da się uciąć: elipsa musi być przecięta przez inne linie w co najmniej 2 miejscach (tutaj: ",
                c.size(), "). Dorysuj linię, która ją przecina, albo usuń całą elipsę (zaznacz i Delete)."));
        // The remaining arc starts at the cut after the pick and ends at the cut before it,
        // wrapping at either end of the list. With cuts at 1 and 4, a pick at 2 keeps 4 round to
        // 1, and a pick at 5 keeps 1 to 4.
        const auto hi = std::upper_bound(c.begin(), c.end(), T);
        const double h = hi != c.end() ? *hi : c.front();
        const double l = hi != c.begin() ? *(hi - 1) : c.back();
        return replaced(e, {elliptical_arc(e, h, l, at)});
    }
    const double s0 = e.start, sw = e.sweep();
    // Measured from the arc's start, cuts stay in travel order even when the arc passes through
    // angle zero.
    for (double& t : cuts) t -= s0;  // offsets along the arc
    std::vector<double> u;
    // This drops cuts on the absent part of the ellipse and those at the arc's own ends, which
    // would leave a piece of no length.
    for (double x : reduced(cuts, TWO_PI, 10))
        if (x > 1e-7 && x < sw - 1e-7) u.push_back(x);
    double uT = num::fmod_floor(T - s0, TWO_PI);
    // A pick off the arc moves to the nearer end. With a sweep of 1, an offset of 2 becomes 1,
    // while 6 becomes 0 because only about 0.28 is left to the full turn.
    if (uT > sw) uT = uT - sw < TWO_PI - uT ? sw : 0.0;
    const auto hi = std::upper_bound(u.begin(), u.end(), uT);
    const bool has_hi = hi != u.end(), has_lo = hi != u.begin();
    if (!has_hi && !has_lo) return remove_whole(e);
    std::vector<EntityPtr> adds;
    if (has_lo) adds.push_back(elliptical_arc(e, s0, s0 + *(hi - 1), at));
    if (has_hi) adds.push_back(elliptical_arc(e, s0 + *hi, e.end, at));
    return replaced(e, std::move(adds));
}

}  // namespace

std::vector<double> cut_params(const Document& doc, const Entity& e, const std::vector<Seg>& segs,
                               const SpatialIndex* index) {
    std::vector<Seg> cutters;
    std::vector<const Ellipse*> ellipses;
    for (const Entity* o : geometry_in(doc, e.bbox(), e.id, index)) {
        if (o->kind() == Kind::Ellipse) {
            ellipses.push_back(static_cast<const Ellipse*>(o));
            continue;
        }
        std::vector<Seg> s = segs_of(*o);
        cutters.insert(cutters.end(), s.begin(), s.end());
    }
    const std::size_t n = segs.size();
    const bool self = e.kind() == Kind::Polyline;
    const bool closed = self && static_cast<const Polyline&>(e).closed;
    std::vector<double> T;
    // A chain parameter is the primitive's index plus the position along it, so a hit halfway
    // along the second segment is 1.5.
    const auto add = [&](std::size_t i, const std::vector<Pt>& pts) {
        for (const Pt& p : pts) T.push_back(static_cast<double>(i) + segs[i].param(p));
    };
    // Only primitives whose boxes overlap can meet: the sweep over the boxes
    // keeps a polyline of thousands of segments from testing every pair.
    // Each box is widened beyond the reach of the intersection tolerances
    // (TOUCH_TOL, and 1e-9 of a piece's length past its ends), so the pairs
    // left out could give no point.
    std::vector<Box> boxes;
    boxes.reserve(n + cutters.size());
    const auto widened = [](const Seg& s) {
        Box b = seg_bbox(s);
        const double pad = 1e-5 + 2e-9 * ((b.xmax - b.xmin) + (b.ymax - b.ymin));
        return Box{b.xmin - pad, b.ymin - pad, b.xmax + pad, b.ymax + pad};
    };
    for (const Seg& s : segs) boxes.push_back(widened(s));
    for (const Seg& s : cutters) boxes.push_back(widened(s));
    for (const auto& [a, b] : pairs(boxes, 0.0)) {
        // Indices below n are the object's own primitives, the rest cutters. This test and the
        // subtraction b - a below rely on pairs giving the smaller index first.
        if (a >= n) continue;  // two cutters
        if (b >= n) {
            add(a, intersect(segs[a], cutters[b - n]));
            continue;
        }
        if (!self) continue;
        const std::size_t d = b - a;
        // In a closed polyline of 4 segments, segments 0 and 3 also share a vertex, hence the n -
        // 1 case.
        if (d == 1 || (closed && d == n - 1)) continue;  // neighbours meet at their shared vertex
        // A self-crossing lies at two places along the chain and is recorded for both: segments 0
        // and 2 crossing at their middles give 0.5 and 2.5.
        add(a, intersect(segs[a], segs[b]));
        add(b, intersect(segs[b], segs[a]));
    }
    for (std::size_t i = 0; i < n; ++i)
        for (const Ellipse* el : ellipses) add(i, ell_points_with(*el, segs[i]));
    // A cutter through a shared vertex is found at the end of one segment and the start of the
    // next; both read as the same parameter and merge here.
    return sorted_unique(std::move(T), 1e-7);
}

Edit trim(const Document& doc, int eid, Pt pick, const SpatialIndex* index) {
    const Entity* e = doc.entities.get(eid);
    if (!e || !is_cut_kind(*e)) throw EditError(std::string(PICK_MSG));
    if (e->kind() == Kind::Ellipse) return trim_ellipse(doc, static_cast<const Ellipse&>(*e), pick, index);
    const std::vector<Seg> segs = segs_of(*e);
    if (segs.empty()) throw EditError(std::string(EMPTY_MSG));
    const bool closed =
        e->kind() == Kind::Circle || (e->kind() == Kind::Polyline && static_cast<const Polyline&>(*e).closed);
    const std::size_t n = segs.size();
    const double nd = static_cast<double>(n);
    const std::vector<double> cuts = cut_params(doc, *e, segs, index);
    const double T = nearest_T(segs, pick);
    const Attrs at = attrs(*e);

    if (closed) {
        const std::vector<double> c = reduced(cuts, nd, 9);
        if (c.empty()) return remove_whole(*e);
        if (c.size() == 1)
            throw EditError(cut_count_msg(
                "Nie da się uciąć: okrąg albo zamknięty kształt musi być przecięty przez inne linie w co najmniej "
                "2 miejscach (tutaj: ",
                c.size(), "). Dorysuj linię, która go przecina, albo usuń cały obiekt (zaznacz i Delete)."));
        // On a closed chain the neighbouring cut may lie across the start, so it is shifted by one
        // lap. With 4 segments, cuts 0.5 and 2.5 and a pick at 3, hi is 4.5 and lo is 2.5.
        const auto up = std::upper_bound(c.begin(), c.end(), T);
        const double hi = up != c.end() ? *up : c.front() + nd;
        const double lo = up != c.begin() ? *(up - 1) : c.back() - nd;
        const double stop = lo + nd > hi ? lo + nd : lo + 2.0 * nd;
        // The part to keep runs from hi to lo one lap later, which can pass the end of the chain;
        // a doubled list lets extract read it in one go. In the example above that is 4.5 to 6.5.
        std::vector<Seg> twice = segs;
        twice.insert(twice.end(), segs.begin(), segs.end());
        const std::vector<Seg> rest = extract(twice, hi, stop);
        if (rest.empty()) return replaced(*e, {});
        // The kept part of a circle can come out split at its start point. Summing the sweeps
        // gives one arc again: keeping 0.75 to 1.25 joins two quarter arcs into a half.
        if (e->kind() == Kind::Circle) {
            double sw = 0.0;
            for (const Seg& s : rest) sw += s.sw;
            const Seg& f = rest.front();
            return replaced(*e, {poly_from({Seg::arc(f.c, f.r, f.a0, sw)}, false, at)});
        }
        return replaced(*e, {poly_from(rest, false, at)});
    }

    std::vector<double> inner;
    // Cuts at the chain's two ends separate nothing, so an object touched just there counts as
    // uncut and goes whole.
    for (double c : cuts)
        if (c > 1e-7 && c < nd - 1e-7) inner.push_back(c);
    const auto up = std::upper_bound(inner.begin(), inner.end(), T);
    const bool has_hi = up != inner.end(), has_lo = up != inner.begin();
    if (!has_hi && !has_lo) return remove_whole(*e);
    std::vector<EntityPtr> adds;
    if (has_lo) {
        const std::vector<Seg> a = extract(segs, 0.0, *(up - 1));
        if (!a.empty()) adds.push_back(poly_from(a, false, at));
    }
    if (has_hi) {
        const std::vector<Seg> b = extract(segs, *up, nd);
        if (!b.empty()) adds.push_back(poly_from(b, false, at));
    }
    return replaced(*e, std::move(adds));
}

}  // namespace vm::modify
