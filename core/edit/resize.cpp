/*
 * Measures a selection of drawing entities and builds edits that move, rotate, scale or stretch
 * it, or change the diameter of its circles. The edit builders work on clones and collect them in
 * an Edit under the old ids, so the given entities stay as they were. `resize` chooses between a
 * uniform transform, `affine` for uneven scaling and `stretch`, which displaces shapes but keeps
 * holes, circles and fillets at their size. `stretch` has an order to keep: holes are found first,
 * then arc ends are collected without them, then pins are set, and after that each entity is
 * moved. The `detail` functions at the end hold the ellipse, tessellation and anchor geometry
 * behind both.
 */
#include "core/edit/resize.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <set>

#include "core/analysis/classify.h"
#include "core/analysis/contours.h"
#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/hatch.h"
#include "core/model/transform.h"

namespace vm::resize {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double TWO_PI = 2 * PI;

std::string f3(double v) { return num::shown(v, 3); }
std::string f4(double v) { return num::shown(v, 4); }

bool is_plain_text(const Entity& e) { return e.kind() == Kind::Text; }

Box unite(const Box& a, const Box& b) {
    return {std::min(a.xmin, b.xmin), std::min(a.ymin, b.ymin), std::max(a.xmax, b.xmax), std::max(a.ymax, b.ymax)};
}

Pt centre_of(const Box& b) { return {(b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2}; }

// The cast is unchecked, so the caller must have tested `kind()` first: e has to be a T or derived
// from it.
template <class T>
std::shared_ptr<T> clone_as(const Entity& e) {
    return std::static_pointer_cast<T>(e.clone());
}

// A grid key from a coordinate: a value beyond what a 64-bit integer holds
// (a file may bring one, or NaN) is clamped first, so the conversion is defined.
long long grid_key(double v) {
    // The limit sits well inside the 64-bit range, so the neighbour keys one cell away that
    // `near_other` forms from a clamped key cannot overflow either.
    constexpr double LIM = 4.0e18;
    // NaN is the one value unequal to itself; it would pass through the clamp and make the cast
    // undefined, so it gets cell 0.
    if (!(v == v)) return 0;
    return static_cast<long long>(std::clamp(std::nearbyint(v), -LIM, LIM));
}

// Arc ends tagged by (entity id, segment index; -1 for an Arc entity),
// filed in a grid of END_TOL cells.
class ArcEnds {
public:
    struct End {
        Pt p;
        int id;
        // Both ends of one arc carry the same tag, which keeps an arc from being reported as its
        // own neighbour when its two ends lie close together.
        int seg;
    };
    void add(Pt p, int id, int seg) {
        ends_.push_back({p, id, seg});
        grid_[{grid_key(p.x / END_TOL), grid_key(p.y / END_TOL)}].push_back(ends_.size() - 1);
    }
    // An arc end near p whose tag differs from (id, seg); with other_entity,
    // whose entity differs from id.
    bool near_other(Pt p, int id, int seg, bool other_entity = false) const {
        // Keys are rounded, so two close points can fall into different cells: at 0.49 and 0.51
        // cells the keys are 0 and 1. That is why the 3 x 3 block around p is searched and the
        // real distance is then tested on each axis.
        const long long cx = grid_key(p.x / END_TOL), cy = grid_key(p.y / END_TOL);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = grid_.find({cx + dx, cy + dy});
                if (it == grid_.end()) continue;
                for (std::size_t k : it->second) {
                    const End& e = ends_[k];
                    if (std::abs(e.p.x - p.x) > END_TOL || std::abs(e.p.y - p.y) > END_TOL) continue;
                    // By default another segment of the same polyline counts as a neighbour. With
                    // other_entity it does not; `freeform` uses that because it compares
                    // neighbouring bulges of one polyline itself.
                    if (other_entity ? e.id != id : (e.id != id || e.seg != seg)) return true;
                }
            }
        return false;
    }

private:
    std::vector<End> ends_;
    std::map<std::pair<long long, long long>, std::vector<std::size_t>> grid_;
};

// The difference is wrapped by 360, so an arc from 350 to 10 gives 20. An arc whose ends coincide
// gives 0, not 360, and callers have to decide what that means: `collect_ends` leaves it out,
// `stretch` reads it as a full turn.
double arc_sweep_deg(const Arc& a) { return num::fmod_floor(a.end - a.start, 360.0); }

Pt arc_point(Pt c, double r, double deg) {
    const double t = deg * PI / 180.0;
    return {c.x + r * std::cos(t), c.y + r * std::sin(t)};
}

// Segment i starts at vertex i. A closed polyline has one more segment, from the last vertex back
// to the first, which is why end vertices are looked up modulo the vertex count.
std::size_t seg_count(const Polyline& p) {
    const std::size_t n = p.vertices.size();
    if (n < 2) return 0;
    return p.closed ? n : n - 1;
}

Pt vpt(const Vertex& v) { return {v.x, v.y}; }

// The bulge is stored on the segment's start vertex. A segment of nearly no length is not counted
// as an arc whatever its bulge, since its two ends then fix no centre or radius.
bool is_arc_seg(const Polyline& p, std::size_t i) {
    const Vertex& a = p.vertices[i];
    const Vertex& b = p.vertices[(i + 1) % p.vertices.size()];
    return std::abs(a.bulge) > 1e-12 && geom::dist(vpt(a), vpt(b)) > 1e-9;
}

// Files both ends of each arc, so a lookup can tell whether an arc runs on into another arc or
// into something straight. Lines add nothing, hence an arc between two lines finds no neighbour.
void collect_ends(ArcEnds& out, const Entity& e) {
    if (e.kind() == Kind::Arc) {
        const auto& a = static_cast<const Arc&>(e);
        if (arc_sweep_deg(a) > 1e-9) {
            out.add(arc_point(a.center, a.radius, a.start), a.id, -1);
            out.add(arc_point(a.center, a.radius, a.end), a.id, -1);
        }
    } else if (e.kind() == Kind::Polyline) {
        const auto& p = static_cast<const Polyline&>(e);
        for (std::size_t i = 0; i < seg_count(p); ++i)
            if (std::abs(p.vertices[i].bulge) > 1e-12) {
                out.add(vpt(p.vertices[i]), p.id, static_cast<int>(i));
                out.add(vpt(p.vertices[(i + 1) % p.vertices.size()]), p.id, static_cast<int>(i));
            }
    }
}

// Whether entities of a contour form a free-form curve: two arcs meeting end to end.
bool freeform(const std::vector<const Entity*>& ents) {
    // All ends must be filed before the first query, because an arc may meet one that comes later
    // in the list. A slot of two arcs joined by two lines gives false; two arcs sharing an end
    // give true.
    ArcEnds ends;
    for (const Entity* e : ents) collect_ends(ends, *e);
    for (const Entity* e : ents) {
        if (e->kind() == Kind::Arc) {
            const auto& a = static_cast<const Arc&>(*e);
            if (arc_sweep_deg(a) <= 1e-9) continue;
            if (ends.near_other(arc_point(a.center, a.radius, a.start), a.id, -1) ||
                ends.near_other(arc_point(a.center, a.radius, a.end), a.id, -1))
                return true;
        } else if (e->kind() == Kind::Polyline) {
            const auto& p = static_cast<const Polyline&>(*e);
            const std::size_t n = seg_count(p);
            for (std::size_t i = 0; i < n; ++i) {
                if (std::abs(p.vertices[i].bulge) <= 1e-12) continue;
                // In an open polyline the last segment has no successor, and the modulo below
                // would wrap to the first vertex and compare segments that do not touch.
                const bool has_next = p.closed || i + 1 < n;
                if (has_next && std::abs(p.vertices[(i + 1) % p.vertices.size()].bulge) > 1e-12) return true;
                if (ends.near_other(vpt(p.vertices[i]), p.id, static_cast<int>(i), true) ||
                    ends.near_other(vpt(p.vertices[(i + 1) % p.vertices.size()]), p.id, static_cast<int>(i), true))
                    return true;
            }
        }
    }
    return false;
}

bool hole_candidate(const Entity& e) {
    const Kind k = e.kind();
    return k != Kind::Dimension && k != Kind::PointEnt && k != Kind::Hatch && k != Kind::Text;
}

// Gives the ids of entities in contours that lie inside another contour, have a role other than
// Sub and are not free-form. Free-form inner contours are left out, so `stretch` deforms them
// along with the outline instead of shifting them whole.
std::set<int> hole_ids(const Ents& ents) {
    std::vector<const Entity*> cand;
    for (const Entity* e : ents)
        if (hole_candidate(*e) && analysis::is_geo(*e)) cand.push_back(e);
    std::set<int> out;
    // A hole needs a second contour around it, so a single candidate, and below a single contour,
    // ends the search early with no holes.
    if (cand.size() < 2) return out;
    analysis::ContourSet set = analysis::contours_of(cand);
    if (set.contours.size() < 2) return out;
    // `parent` and `role`, read in the loop below, depend on this call, so it has to come before
    // it.
    analysis::classify(set.contours);
    std::map<int, const Entity*> by_id;
    for (const Entity* e : cand) by_id[e->id] = e;
    for (const auto& c : set.contours) {
        if (!c->parent || c->role == analysis::Role::Sub) continue;
        std::vector<const Entity*> members;
        for (int id : c->ents)
            if (auto it = by_id.find(id); it != by_id.end()) members.push_back(it->second);
        if (freeform(members)) continue;
        out.insert(c->ents.begin(), c->ents.end());
    }
    return out;
}

// Hatch loops under a point map, the pattern scaled by km: a hatch follows
// its boundaries instead of staying where it was.
EntityPtr mapped_hatch(const Hatch& h, const std::function<Pt(Pt)>& fn, double km) {
    auto c = clone_as<Hatch>(h);
    c->transform_points(fn);
    // A stored scale of 0 is taken as 1, as multiplying it would leave the pattern at 0 for every
    // factor.
    c->scale = (h.scale == 0.0 ? 1.0 : h.scale) * km;
    c->invalidate();
    return c;
}

// Used for uneven factors about the fixed point c. With c.x = 10 and kx = 2, a point at x = 15
// goes to 20. Shapes that cannot hold an uneven scale change form: circles and arcs become
// ellipses, bulged polylines become straight segments.
Edit affine(const Ents& ents, Pt c, double kx, double ky) {
    const auto map = [&](Pt p) { return Pt{c.x + (p.x - c.x) * kx, c.y + (p.y - c.y) * ky}; };
    // Sizes with no direction of their own, such as text height, dimension radius and hatch scale,
    // take the geometric mean of the factors: 4 and 1 give 2, which keeps the product of the two
    // factors as the area ratio.
    const double km = std::sqrt(kx * ky);
    Edit out;
    out.keep_refs = true;
    int n_ell = 0;
    // Circles and arcs scaled unevenly become ellipses with the same attributes.
    const auto replace_by_ellipse = [&](const Entity& e, const detail::EllipseParams& el) {
        auto k = make<Ellipse>(el.center, el.major, el.ratio, el.start, el.end);
        k->layer = e.layer;
        k->color = e.color;
        k->linetype = e.linetype;
        k->invalidate();
        // The kind changes, so this is a removal plus an addition rather than a change under the
        // old id; layer, colour and linetype therefore have to be copied by hand above.
        out.removes.push_back(e.id);
        out.adds.push_back(k);
        ++n_ell;
    };
    for (const Entity* e : ents) {
        switch (e->kind()) {
            case Kind::Line: {
                auto k = clone_as<Line>(*e);
                k->p1 = map(k->p1);
                k->p2 = map(k->p2);
                k->invalidate();
                out.set_change(e->id, k);
                break;
            }
            case Kind::PointEnt: {
                auto k = clone_as<PointEnt>(*e);
                k->pos = map(k->pos);
                k->invalidate();
                out.set_change(e->id, k);
                break;
            }
            case Kind::Circle: {
                const auto& ci = static_cast<const Circle&>(*e);
                // The centre is passed already mapped, the major vector unscaled: `ellipse_affine`
                // applies the factors to the axes and leaves the centre alone. A circle enters as
                // an ellipse of ratio 1 over a full turn.
                detail::EllipseParams el = detail::ellipse_affine(map(ci.center), {ci.radius, 0}, 1.0, 0, TWO_PI, true, kx, ky);
                replace_by_ellipse(*e, el);
                break;
            }
            case Kind::Arc: {
                const auto& a = static_cast<const Arc&>(*e);
                // With the major vector along x and a ratio of 1, the ellipse parameter equals the
                // arc's angle, so the degrees only need converting to radians.
                detail::EllipseParams el = detail::ellipse_affine(map(a.center), {a.radius, 0}, 1.0, a.start * PI / 180.0,
                                                    a.end * PI / 180.0, false, kx, ky);
                replace_by_ellipse(*e, el);
                break;
            }
            case Kind::Ellipse: {
                const auto& s = static_cast<const Ellipse&>(*e);
                // An ellipse whose parameters differ by a whole turn, 0 to 0 as well as 0 to 2π,
                // is full. This has to be settled before the parameters are shifted, as the
                // wrapped result would no longer tell a full ellipse from an empty one.
                const double full = std::abs(num::fmod_floor(s.end - s.start, TWO_PI)) < 1e-12;
                detail::EllipseParams el = detail::ellipse_affine(map(s.center), s.major, s.ratio, s.start, s.end, full, kx, ky);
                auto k = clone_as<Ellipse>(*e);
                k->center = el.center;
                k->major = el.major;
                k->ratio = el.ratio;
                k->start = el.start;
                k->end = el.end;
                k->invalidate();
                out.set_change(e->id, k);
                break;
            }
            case Kind::Polyline: {
                auto k = clone_as<Polyline>(*e);
                const bool arcs =
                    std::any_of(k->vertices.begin(), k->vertices.end(), [](const Vertex& v) { return std::abs(v.bulge) > 1e-12; });
                // Tessellation comes before the mapping because a bulge describes a circular arc,
                // which uneven factors would turn into an elliptical one. Polylines without arcs
                // skip it and keep their vertices one for one.
                if (arcs) k->vertices = detail::tess_polyline(k->vertices, k->closed);
                for (Vertex& v : k->vertices) {
                    const Pt p = map({v.x, v.y});
                    v = {p.x, p.y, 0.0};
                }
                k->invalidate();
                out.set_change(e->id, k);
                break;
            }
            case Kind::Text:
            case Kind::LaserText: {
                auto k = clone_as<Text>(*e);
                k->pos = map(k->pos);
                k->height *= km;
                k->invalidate();
                out.set_change(e->id, k);
                break;
            }
            case Kind::Dimension: {
                auto k = clone_as<Dimension>(*e);
                k->p1 = map(k->p1);
                k->p2 = map(k->p2);
                k->p3 = map(k->p3);
                k->loc = map(k->loc);
                k->radius *= km;
                k->invalidate();
                out.set_change(e->id, k);
                break;
            }
            case Kind::Hatch:
                out.set_change(e->id, mapped_hatch(static_cast<const Hatch&>(*e), map, km));
                break;
            default:
                out.set_change(e->id, e->clone());
        }
    }
    out.msg = "Przeskalowano X ×" + f4(kx) + ", Y ×" + f4(ky);
    if (n_ell) out.msg += " — okręgi/łuki → elipsy: " + num::int_text(n_ell);
    return out;
}

Box contour_box(const analysis::Contour& c) { return geosx::bounds(c.poly.get()); }

Edit stretch(const Ents& ents, Pt c, double kx, double ky) {
    // Returns the displacement of a point, not its new place, so that one point's displacement can
    // be applied to a whole shape. With c.x = 0 and kx = 1.5, x = 100 gives 50.
    const auto D = [&](Pt p) { return Pt{c.x + (p.x - c.x) * kx - p.x, c.y + (p.y - c.y) * ky - p.y}; };
    // Shapes that keep their size follow the displacement of their anchor.
    const auto moved = [&](const Entity& e, Pt anchor) {
        EntityPtr k = e.clone();
        const Pt d = D(anchor);
        k->translate(d.x, d.y);
        return k;
    };
    // Hole entities are kept out of the end grid and the pins below, so an arc inside a hole
    // neither pins points nor counts as a neighbour of outline arcs.
    const std::set<int> holes = hole_ids(ents);

    // Hole groups: each contour of hole entities moves by D of its box centre.
    std::map<int, Pt> hole_disp;
    {
        std::vector<const Entity*> hs;
        for (const Entity* e : ents)
            if (holes.count(e->id)) hs.push_back(e);
        if (!hs.empty()) {
            const analysis::ContourSet set = analysis::contours_of(hs);
            for (const auto& ct : set.contours) {
                const Pt d = D(centre_of(contour_box(*ct)));
                // Members of one contour share one displacement, which keeps the hole's shape and
                // size. An entity listed in several contours keeps the first displacement it got.
                for (int id : ct->ents) hole_disp.try_emplace(id, d);
            }
            // Entities that no contour has covered fall back to the centre of their own box;
            // `try_emplace` leaves those already placed untouched.
            for (const Entity* e : hs) hole_disp.try_emplace(e->id, D(centre_of(e->bbox())));
        }
    }

    // Pins: ends of fillets and full-circle arcs move with their anchor.
    ArcEnds ends;
    for (const Entity* e : ents)
        if (!holes.count(e->id)) collect_ends(ends, *e);
    struct Pin {
        Pt p;
        Pt d;
    };
    // A pin overrides the plain displacement at one point. Both ends of a rigid arc are pinned to
    // the arc's own displacement, so lines ending there follow it and the joint stays closed.
    std::vector<Pin> pins;
    std::set<int> free_arcs;
    std::map<int, Pt> rigid;
    for (const Entity* e : ents) {
        if (holes.count(e->id)) continue;
        if (e->kind() == Kind::Arc) {
            const auto& a = static_cast<const Arc&>(*e);
            double sw = arc_sweep_deg(a);
            if (sw == 0.0) sw = 360.0;
            const Pt s = arc_point(a.center, a.radius, a.start), t = arc_point(a.center, a.radius, a.end);
            // An arc counts as a fillet when neither end meets another arc. An arc that does meet
            // one goes to `free_arcs` and is rebuilt between its moved ends instead, since moving
            // each arc rigidly by its own anchor could pull the chain apart.
            const bool fillet = !ends.near_other(s, a.id, -1) && !ends.near_other(t, a.id, -1);
            if (sw < 359.999 && !fillet) {
                free_arcs.insert(a.id);
                continue;
            }
            // The anchor of a corner fillet is the corner itself. For centre (90, 90), radius 10
            // and angles 0 to 90 it is (100, 100), so with c at the origin, kx = 2 and ky = 1 the
            // arc moves by (100, 0) and the right edge lands exactly on 200.
            const Pt d = D(detail::arc_anchor(a.center.x, a.center.y, a.radius, a.start * PI / 180, sw * PI / 180));
            rigid[a.id] = d;
            pins.push_back({s, d});
            pins.push_back({t, d});
        } else if (e->kind() == Kind::Polyline) {
            const auto& p = static_cast<const Polyline&>(*e);
            const std::size_t n = seg_count(p);
            const std::size_t nv = p.vertices.size();
            for (std::size_t i = 0; i < n; ++i) {
                if (!is_arc_seg(p, i)) continue;
                // The first segment of an open polyline has no predecessor and the last no
                // successor; a missing neighbour counts as straight, so a rounded end can still be
                // rigid.
                const bool prev_straight =
                    !(p.closed || i > 0) || std::abs(p.vertices[(i + nv - 1) % nv].bulge) <= 1e-12;
                const bool next_straight =
                    !(p.closed || i + 1 < n) || std::abs(p.vertices[(i + 1) % nv].bulge) <= 1e-12;
                if (!prev_straight || !next_straight) continue;
                const Pt a = vpt(p.vertices[i]), b = vpt(p.vertices[(i + 1) % nv]);
                const int si = static_cast<int>(i);
                // Neighbours inside this polyline were tested above; this looks for arcs of other
                // entities, or of distant segments, that touch the same ends.
                if (ends.near_other(a, p.id, si) || ends.near_other(b, p.id, si)) continue;
                const geom::BulgeArc ba = geom::bulge_arc(a, b, p.vertices[i].bulge);
                const Pt d = D(detail::arc_anchor(ba.cx, ba.cy, ba.r, ba.start, ba.sweep));
                // Equal displacements at both ends leave the chord unchanged, and the polyline
                // branch below keeps the bulge, so the fillet keeps its radius.
                pins.push_back({a, d});
                pins.push_back({b, d});
            }
        }
    }
    const auto disp = [&](Pt p) {
        // The first pin within PT_TOL on both axes wins. The result depends on the point alone and
        // not on the entity asking, so entities sharing a point move it alike.
        for (const Pin& pin : pins)
            if (std::abs(pin.p.x - p.x) <= PT_TOL && std::abs(pin.p.y - p.y) <= PT_TOL) return pin.d;
        return D(p);
    };
    const auto mv = [&](Pt p) {
        const Pt d = disp(p);
        return Pt{p.x + d.x, p.y + d.y};
    };

    Edit out;
    out.keep_refs = true;
    bool hole_moved = false;
    for (const Entity* e : ents) {
        // Holes are handled before the switch and whatever their kind, so a line or polyline
        // belonging to a hole is shifted whole and its points do not go through `mv`.
        if (auto it = hole_disp.find(e->id); it != hole_disp.end()) {
            EntityPtr k = e->clone();
            k->translate(it->second.x, it->second.y);
            if (it->second.x != 0.0 || it->second.y != 0.0) hole_moved = true;
            out.set_change(e->id, k);
            continue;
        }
        switch (e->kind()) {
            case Kind::Line: {
                auto k = clone_as<Line>(*e);
                k->p1 = mv(k->p1);
                k->p2 = mv(k->p2);
                k->invalidate();
                out.set_change(e->id, k);
                break;
            }
            case Kind::Polyline: {
                auto k = clone_as<Polyline>(*e);
                // Bulges are left as they are. A bulge fixes the sweep of its arc, so an arc that
                // is not pinned keeps its sweep while its radius follows the new chord.
                for (Vertex& v : k->vertices) {
                    const Pt p = mv({v.x, v.y});
                    v.x = p.x;
                    v.y = p.y;
                }
                k->invalidate();
                out.set_change(e->id, k);
                break;
            }
            case Kind::Arc: {
                const auto& a = static_cast<const Arc&>(*e);
                auto k = clone_as<Arc>(*e);
                if (free_arcs.count(a.id)) {
                    const double sw = arc_sweep_deg(a) * PI / 180;
                    const Pt s0 = arc_point(a.center, a.radius, a.start);
                    const Pt p0 = mv(s0), p1 = mv(arc_point(a.center, a.radius, a.end));
                    const double chord = geom::dist(p0, p1);
                    // Without a usable chord or sweep the formulas below would divide by nearly
                    // zero, so the arc is shifted by the displacement of its start.
                    if (chord < 1e-9 || sw < 1e-9) {
                        k->translate(p0.x - s0.x, p0.y - s0.y);
                    } else {
                        // The counter-clockwise arc of the old sweep through the moved ends.
                        const Pt m{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
                        const Pt u{(p1.x - p0.x) / chord, (p1.y - p0.y) / chord};
                        // Signed distance from the chord's middle to the centre, to the left of p0
                        // to p1: positive below 180 degrees, about zero at 180, negative above.
                        // For ends (10, 0) and (0, 10) with a 90 degree sweep, the chord is 14.142
                        // and off is 7.071, which puts the centre at (0, 0) and the radius at 10.
                        const double off = (chord / 2) / std::tan(sw / 2);
                        k->center = {m.x - u.y * off, m.y + u.x * off};
                        k->radius = chord / (2 * std::sin(sw / 2));
                        k->start = num::fmod_floor(
                            std::atan2(p0.y - k->center.y, p0.x - k->center.x) * 180 / PI, 360.0);
                        k->end = num::fmod_floor(k->start + arc_sweep_deg(a), 360.0);
                        k->invalidate();
                    }
                } else {
                    const Pt d = rigid.count(a.id) ? rigid[a.id] : D(a.center);
                    k->translate(d.x, d.y);
                }
                out.set_change(e->id, k);
                break;
            }
            case Kind::Circle:
                out.set_change(e->id, moved(*e, static_cast<const Circle&>(*e).center));
                break;
            case Kind::Ellipse:
                out.set_change(e->id, moved(*e, static_cast<const Ellipse&>(*e).center));
                break;
            case Kind::Text:
            case Kind::LaserText:
                out.set_change(e->id, moved(*e, static_cast<const Text&>(*e).pos));
                break;
            case Kind::PointEnt:
                out.set_change(e->id, moved(*e, static_cast<const PointEnt&>(*e).pos));
                break;
            case Kind::Dimension: {
                auto k = clone_as<Dimension>(*e);
                k->p1 = mv(k->p1);
                k->p2 = mv(k->p2);
                k->p3 = mv(k->p3);
                k->loc = mv(k->loc);
                k->invalidate();
                out.set_change(e->id, k);
                break;
            }
            case Kind::Hatch:
                // The loops go through `mv`, not the plain map, so hatch corners lying on pinned
                // points stay on the moved boundary.
                out.set_change(e->id, mapped_hatch(static_cast<const Hatch&>(*e), mv, std::sqrt(kx * ky)));
                break;
            default:
                out.set_change(e->id, e->clone());
        }
    }
    out.msg = "Wydłużono X ×" + f4(kx) + ", Y ×" + f4(ky);
    if (hole_moved) out.msg += " — otwory bez zmian, przesunięte";
    return out;
}

}  // namespace

// Drops dimensions, hatches and plain text so they do not widen the measured box; LaserText stays
// in. If nothing else was selected, the whole selection is returned, which still gives it a box.
Ents geo_ents(const Ents& ents) {
    Ents out;
    for (const Entity* e : ents)
        if (e->kind() != Kind::Dimension && e->kind() != Kind::Hatch && !is_plain_text(*e)) out.push_back(e);
    return out.empty() ? ents : out;
}

std::optional<Box> bbox(const Ents& ents) {
    std::optional<Box> out;
    for (const Entity* e : geo_ents(ents)) out = out ? unite(*out, e->bbox()) : e->bbox();
    return out;
}

// Gives the size, the reference point and, for a selection of equal circles, their common
// diameter. An empty selection gives nothing.
std::optional<Info> info(const Ents& ents, std::string_view code) {
    const std::optional<Box> b = bbox(ents);
    if (ents.empty() || !b) return std::nullopt;
    Info in;
    in.box = *b;
    in.w = b->xmax - b->xmin;
    in.h = b->ymax - b->ymin;
    std::optional<double> r0;
    bool only_circles = true;
    for (const Entity* e : ents) {
        if (e->kind() == Kind::Dimension) continue;
        if (e->kind() != Kind::Circle) {
            only_circles = false;
            continue;
        }
        ++in.n_holes;
        const double r = static_cast<const Circle&>(*e).radius;
        // Each radius is compared with the first one. A differing circle clears `only_circles` but
        // is still counted in `n_holes`: radii 5 and 6 give two holes but no common diameter.
        if (!r0)
            r0 = r;
        else if (std::abs(r - *r0) > 1e-6)
            only_circles = false;
    }
    in.holes = only_circles && in.n_holes > 0;
    if (in.holes) in.diam = 2 * *r0;
    // The centre is the default and stays in force for circle selections, where the code is
    // ignored, and for a code not found in REF_POINTS.
    double fx = 0.5, fy = 0.5;
    if (!in.holes)
        for (const RefPoint& rp : REF_POINTS)
            if (rp.code == code) {
                fx = rp.fx;
                fy = rp.fy;
            }
    in.x = b->xmin + fx * in.w;
    in.y = b->ymin + fy * in.h;
    return in;
}

Edit move(const Ents& ents, double dx, double dy) {
    Edit out;
    out.keep_refs = true;
    for (const Entity* e : ents) {
        EntityPtr k = e->clone();
        k->translate(dx, dy);
        out.set_change(e->id, k);
    }
    out.msg = "Przesunięto o (" + f3(dx) + "; " + f3(dy) + ")";
    return out;
}

Edit rotate(const Ents& ents, Pt center, double deg) {
    Edit out;
    out.keep_refs = true;
    const transform::Xf xf = transform::rotation(center, deg);
    for (const Entity* e : ents) {
        EntityPtr k = e->clone();
        transform::apply(*k, xf);
        out.set_change(e->id, k);
    }
    out.msg = "Obrócono o " + f3(deg) + "°";
    return out;
}

Edit set_hole_diameter(const Ents& ents, double d) {
    Edit out;
    out.keep_refs = true;
    int n = 0;
    for (const Entity* e : ents) {
        // Other kinds are passed over, so a mixed selection changes just its circles, each about
        // its own centre.
        if (e->kind() != Kind::Circle) continue;
        auto k = clone_as<Circle>(*e);
        k->radius = d / 2;
        k->invalidate();
        out.set_change(e->id, k);
        ++n;
    }
    out.msg = std::string("Średnica ") + (n == 1 ? "otworu" : num::int_text(n) + " otworów") + " → Ø" + f3(d);
    return out;
}

Edit resize(const Ents& ents, Pt center, double kx, double ky, ResizeMode mode) {
    // Written as a negation so that NaN is refused along with zero and negative factors. Positive
    // factors also keep the orientation, on which the ellipse parameters in `ellipse_affine` rely.
    if (!(kx > 0) || !(ky > 0)) throw EditError("Skala musi być dodatnia.");
    if (mode == ResizeMode::Scale) {
        // Equal factors keep circles and arcs what they are, so this case goes round `affine`,
        // which would turn them into ellipses. Stretch mode has no such shortcut.
        if (std::abs(kx - ky) < 1e-12) {
            Edit out;
            out.keep_refs = true;
            const transform::Xf xf = transform::scaling(center, kx);
            for (const Entity* e : ents) {
                EntityPtr k = e->clone();
                transform::apply(*k, xf);
                out.set_change(e->id, k);
            }
            out.msg = "Przeskalowano ×" + f4(kx);
            return out;
        }
        return affine(ents, center, kx, ky);
    }
    return stretch(ents, center, kx, ky);
}

namespace detail {

// Scales an ellipse's two axis vectors, which in general are then no longer perpendicular, and
// finds the true axes of the result. The curve is a·cos t + b·sin t, and s is the parameter at
// which its distance from the centre is extreme.
EllipseParams ellipse_affine(Pt center, Pt major, double ratio, double t0, double t1, bool full, double kx, double ky) {
    const Pt a{major.x * kx, major.y * ky};
    const Pt b{-major.y * ratio * kx, major.x * ratio * ky};
    const auto p = [&](double t) { return Pt{a.x * std::cos(t) + b.x * std::sin(t), a.y * std::cos(t) + b.y * std::sin(t)}; };
    double s = 0.5 * std::atan2(2 * (a.x * b.x + a.y * b.y), (a.x * a.x + a.y * a.y) - (b.x * b.x + b.y * b.y));
    Pt mj = p(s), mn = p(s + PI / 2);
    // The extreme found may be the shorter axis; a quarter turn further lies the other one.
    // `major` must be the longer, or the ratio would exceed 1.
    if (std::hypot(mn.x, mn.y) > std::hypot(mj.x, mj.y)) {
        s += PI / 2;
        mj = p(s);
        mn = p(s + PI / 2);
    }
    const double lm = std::hypot(mj.x, mj.y);
    EllipseParams out;
    out.center = center;
    out.major = mj;
    // A circle of radius 10 with kx = 2 and ky = 1 gives axes of 20 and 10, so ratio 0.5. A
    // zero-length major axis gets ratio 1 to avoid dividing by zero.
    out.ratio = lm == 0.0 ? 1.0 : std::min(1.0, std::hypot(mn.x, mn.y) / lm);
    if (full) {
        out.start = 0.0;
        out.end = TWO_PI;
    } else {
        // Parameters now count from the new major axis, so both ends shift by s. For a quarter arc
        // from 0 to π/2 with kx = 1 and ky = 2, s is π/2 and the range becomes 3π/2 to 0, still
        // counter-clockwise.
        out.start = num::fmod_floor(t0 - s, TWO_PI);
        out.end = num::fmod_floor(t1 - s, TWO_PI);
    }
    return out;
}

std::vector<Vertex> tess_polyline(const std::vector<Vertex>& v, bool closed) {
    std::vector<Vertex> out;
    const std::size_t n = v.size();
    if (n == 0) return out;
    const std::size_t segs = n < 2 ? 0 : (closed ? n : n - 1);
    for (std::size_t i = 0; i < segs; ++i) {
        const Vertex& a = v[i];
        const Vertex& b = v[(i + 1) % n];
        // Each segment adds its start and inner points but not its end, which the next segment
        // adds; this avoids double vertices. An open polyline gets its last vertex after the loop.
        out.push_back({a.x, a.y, 0.0});
        if (std::abs(a.bulge) <= 1e-12 || geom::dist(vpt(a), vpt(b)) <= 1e-9) continue;
        const geom::BulgeArc ba = geom::bulge_arc(vpt(a), vpt(b), a.bulge);
        // The step is the angle whose chord strays from the arc by CHORD_TOL. At a radius of 50
        // times that tolerance it is about 0.4 rad, so a quarter arc takes 4 pieces. The floor of
        // 0.001 bounds the count for huge radii, and at least 2 pieces keep a bulged segment from
        // collapsing into its chord.
        const double step =
            ba.r > CHORD_TOL ? 2 * std::acos(std::max(-1.0, 1 - CHORD_TOL / ba.r)) : PI / 4;
        const int k = std::max(2, static_cast<int>(std::ceil(std::abs(ba.sweep) / std::max(step, 0.001))));
        for (int j = 1; j < k; ++j) {
            const double t = ba.start + ba.sweep * j / k;
            out.push_back({ba.cx + ba.r * std::cos(t), ba.cy + ba.r * std::sin(t), 0.0});
        }
    }
    if (!closed) out.push_back({v.back().x, v.back().y, 0.0});
    return out;
}

// Picks, for each axis, the arc's outermost coordinate on the side its middle points to. Angles
// are in radians and the sweep may be negative, as lo and hi are sorted first.
Pt arc_anchor(double cx, double cy, double r, double a0, double sweep) {
    const double lo = std::min(a0, a0 + sweep), hi = std::max(a0, a0 + sweep);
    std::vector<Pt> cand{{cx + r * std::cos(lo), cy + r * std::sin(lo)}, {cx + r * std::cos(hi), cy + r * std::sin(hi)}};
    // An arc reaches its extreme x or y at its ends or at a multiple of 90 degrees, so those
    // inside the sweep join the candidates. The small allowance keeps a quadrant point that
    // rounding puts just past the end.
    for (double q = std::ceil(lo / (PI / 2)) * (PI / 2); q <= hi + 1e-12; q += PI / 2)
        cand.push_back({cx + r * std::cos(q), cy + r * std::sin(q)});
    const double mid = (lo + hi) / 2;
    const double mx = std::cos(mid), my = std::sin(mid);
    Pt out{cx, cy};
    const auto pick = [&](double m, auto get, double centre) {
        if (m > 1e-9) {
            double v = get(cand[0]);
            for (const Pt& p : cand) v = std::max(v, get(p));
            return v;
        }
        if (m < -1e-9) {
            double v = get(cand[0]);
            for (const Pt& p : cand) v = std::min(v, get(p));
            return v;
        }
        // When the middle points along the other axis, neither side is favoured and the centre is
        // used: an upper half circle about (0, 0) with radius 10 has its anchor at (0, 10).
        return centre;
    };
    out.x = pick(mx, [](const Pt& p) { return p.x; }, cx);
    out.y = pick(my, [](const Pt& p) { return p.y; }, cy);
    return out;
}

}  // namespace detail

}  // namespace vm::resize
