/*
 * Turns compound entities into simpler parts and gathers the outcome for one edit.
 * explode_selection hands each entity to explode_entity, which picks the routine for its kind, and
 * collects the parts together with the source's id and a count of its kind name. Parts get their
 * layer, colour and linetype through with_attrs, except a laser text's outlines, which are passed
 * on as they come. The sources are taken as const; their removal is only listed by to_edit, whose
 * message is built from the same collected result.
 */
#include "core/edit/explode.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"

namespace vm::explode {

namespace {

double degrees(double rad) { return rad * 180.0 / std::numbers::pi; }

// Colour is a separate argument because a dimension's parts can differ from the dimension's own
// colour. The entity passed in is itself changed and returned, so hand over a new one or a clone.
template <class T>
std::shared_ptr<T> with_attrs(std::shared_ptr<T> e, const Entity& src, const colors::Color& color) {
    e->layer = src.layer;
    e->color = color;
    e->linetype = src.linetype;
    e->invalidate();
    return e;
}

// Each vertex gets bulge 0, so all sides are straight. With closed set, the side from the last
// point back to the first is implied.
std::shared_ptr<Polyline> straight_polyline(const Path& pts, bool closed) {
    std::vector<Vertex> v;
    v.reserve(pts.size());
    for (const Pt& p : pts) v.push_back({p.x, p.y, 0.0});
    return make<Polyline>(std::move(v), closed);
}

// The type names of the model start with an upper-case letter, Polish ones
// among them ("Łuk", "Okrąg").
std::string lower_first(std::string_view s) {
    std::string out(s);
    if (out.empty()) return out;
    const unsigned char c = static_cast<unsigned char>(out[0]);
    if (c >= 'A' && c <= 'Z') {
        out[0] = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    // Two-byte capitals of the Polish alphabet and their small letters.
    static constexpr std::pair<std::string_view, std::string_view> POLISH[] = {
        {"Ą", "ą"}, {"Ć", "ć"}, {"Ę", "ę"}, {"Ł", "ł"}, {"Ń", "ń"}, {"Ó", "ó"}, {"Ś", "ś"}, {"Ź", "ź"}, {"Ż", "ż"}};
    // Both bytes of the letter are compared and replaced, so "Łuk" becomes "łuk". A text starting
    // with any other character comes back unchanged.
    for (const auto& [up, low] : POLISH)
        if (out.starts_with(up)) return std::string(low) + out.substr(up.size());
    return out;
}

// Counts by name, first seen first, then ordered by falling count with
// ties kept in that order.
void count(std::vector<std::pair<std::string, int>>& counts, std::string_view name) {
    for (auto& [k, n] : counts)
        if (k == name) {
            ++n;
            return;
        }
    counts.emplace_back(std::string(name), 1);
}

std::string counts_text(std::vector<std::pair<std::string, int>> counts) {
    // The list is a by-value copy, so the caller's first-seen order survives the sort. Łuk 2,
    // Linia 4, Okrąg 2 gives "Linia ×4, Łuk ×2, Okrąg ×2".
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string s;
    for (const auto& [k, n] : counts) s += (s.empty() ? "" : ", ") + k + " ×" + num::int_text(n);
    return s;
}

}  // namespace

std::vector<EntityPtr> explode_polyline(const Polyline& pl) {
    std::vector<EntityPtr> out;
    for (const Segment& s : pl.segments()) {
        // Broken numbers from a file make no part.
        if (!(geom::dist(s.p1, s.p2) >= MIN_LEN) || !std::isfinite(s.bulge)) continue;
        if (std::fabs(s.bulge) < geom::BULGE_STRAIGHT) {
            out.push_back(with_attrs(make<Line>(s.p1, s.p2), pl, pl.color));
            continue;
        }
        const geom::BulgeArc b = geom::bulge_arc(s.p1, s.p2, s.bulge);
        // A negative sweep runs clockwise, but an Arc runs counter-clockwise from start to end, so
        // the two ends swap. From (0,10) to (0,-10) with bulge -1, b.start is 90° and the sweep
        // -180°: a0 is -90° and a1 is 90°, and the wrap below turns -90 into 270.
        const double a0 = b.sweep > 0 ? b.start : b.start + b.sweep;
        const double a1 = b.sweep > 0 ? b.start + b.sweep : b.start;
        out.push_back(with_attrs(
            make<Arc>(Pt{b.cx, b.cy}, b.r, num::fmod_floor(degrees(a0), 360.0), num::fmod_floor(degrees(a1), 360.0)),
            pl, pl.color));
    }
    return out;
}

std::vector<EntityPtr> explode_dimension(const Dimension& d) {
    const DimPrimitives& pr = d.primitives();
    // A dimension drawn far out of range gives no usable parts.
    if (!pr.all_finite()) return {};
    const PartColors pc = d.part_colors();
    // A part colour that is not set falls back to the dimension's own.
    const colors::Color dim_col = pc.dim ? pc.dim : d.color;
    const colors::Color ext_col = pc.ext ? pc.ext : d.color;
    const colors::Color text_col = pc.text ? pc.text : d.color;
    std::vector<EntityPtr> out;
    for (std::size_t i = 0; i < pr.lines.size(); ++i) {
        const Path& p = pr.lines[i];
        // Extension lines are told apart by their position in pr.lines, hence the loop by index.
        const colors::Color& col = pr.is_ext_line(i) ? ext_col : dim_col;
        // Two points make a Line, more make an open polyline, and a path of 0 or 1 points gives
        // nothing.
        if (p.size() == 2) {
            if (geom::dist(p[0], p[1]) >= MIN_LEN) out.push_back(with_attrs(make<Line>(p[0], p[1]), d, col));
        } else if (p.size() > 2) {
            out.push_back(with_attrs(straight_polyline(p, false), d, col));
        }
    }
    for (const Path& s : pr.shapes) out.push_back(with_attrs(straight_polyline(s, true), d, dim_col));
    // Cloned because with_attrs writes to its argument and would otherwise recolour the text held
    // by the dimension's own drawing.
    for (const auto& t : pr.texts) out.push_back(with_attrs(t->clone(), d, text_col));
    return out;
}

std::vector<EntityPtr> explode_hatch(const Hatch& h) {
    std::vector<EntityPtr> out;
    if (!h.is_solid())
        for (const hatch::Segment& s : h.hatch_lines())
            if (geom::dist(s.a, s.b) >= MIN_LEN) out.push_back(with_attrs(make<Line>(s.a, s.b), h, h.color));
    // A pattern whose lines are all shorter than MIN_LEN also returns here, empty, and does not
    // fall through to the boundary.
    if (!out.empty() || (!h.is_solid() && !h.hatch_lines().empty())) return out;
    // A plain fill, or a pattern that draws nothing here: the boundary. A
    // loop of fewer than 3 points bounds nothing and is not drawn either.
    for (const Path& loop : h.loops)
        if (loop.size() >= 3) out.push_back(with_attrs(straight_polyline(loop, true), h, h.color));
    return out;
}

std::optional<std::vector<EntityPtr>> explode_entity(const Entity& e) {
    switch (e.kind()) {
        case Kind::LaserText: {
            std::vector<EntityPtr> out;
            for (auto& pl : static_cast<const LaserText&>(e).explode()) out.push_back(std::move(pl));
            return out;
        }
        case Kind::Polyline: {
            const auto& pl = static_cast<const Polyline&>(e);
            if (pl.vertices.size() < 2) return std::nullopt;
            return explode_polyline(pl);
        }
        // The list may be empty, as for a drawing that is not finite; callers must check for that
        // as well as for no value.
        case Kind::Dimension: return explode_dimension(static_cast<const Dimension&>(e));
        case Kind::Hatch: {
            std::vector<EntityPtr> out = explode_hatch(static_cast<const Hatch&>(e));
            if (out.empty()) return std::nullopt;
            return out;
        }
        case Kind::Entity:
        case Kind::Line:
        case Kind::PointEnt:
        case Kind::Circle:
        case Kind::Arc:
        case Kind::Ellipse:
        case Kind::Text: return std::nullopt;
    }
    return std::nullopt;
}

std::string kind_of(const Entity& e) {
    switch (e.kind()) {
        case Kind::LaserText: return "tekst laserowy";
        case Kind::Polyline: return "polilinia";
        case Kind::Dimension: return static_cast<const Dimension&>(e).is_leader() ? "odnośnik" : "wymiar";
        case Kind::Hatch: return "kreskowanie";
        case Kind::Entity:
        case Kind::Line:
        case Kind::PointEnt:
        case Kind::Circle:
        case Kind::Arc:
        case Kind::Ellipse:
        case Kind::Text: break;
    }
    return lower_first(e.type());
}

// Must accept the same kinds as explode_entity. True is no promise of parts: a hatch that gives
// nothing still answers true.
bool can_explode(const Entity& e) {
    switch (e.kind()) {
        case Kind::LaserText:
        case Kind::Dimension:
        case Kind::Hatch: return true;
        case Kind::Polyline: return static_cast<const Polyline&>(e).vertices.size() >= 2;
        case Kind::Entity:
        case Kind::Line:
        case Kind::PointEnt:
        case Kind::Circle:
        case Kind::Arc:
        case Kind::Ellipse:
        case Kind::Text: return false;
    }
    return false;
}

ExplodeResult explode_selection(const std::vector<const Entity*>& ents) {
    ExplodeResult r;
    for (const Entity* e : ents) {
        std::optional<std::vector<EntityPtr>> parts = explode_entity(*e);
        // Skipping an empty list too keeps a source from being removed with nothing put in its
        // place.
        if (!parts || parts->empty()) continue;
        r.sources.push_back(e->id);
        count(r.kinds, kind_of(*e));
        for (EntityPtr& p : *parts) r.parts.push_back(std::move(p));
    }
    return r;
}

std::string ExplodeResult::summary() const {
    if (empty()) return std::string(NOTHING_MSG);
    std::vector<std::pair<std::string, int>> types;
    for (const EntityPtr& p : parts) count(types, p->type());
    return "Rozbito: " + counts_text(kinds) + " → " + counts_text(types);
}

Edit ExplodeResult::to_edit() const {
    Edit ed;
    ed.removes = sources;
    // Copies keep the entities in the edit separate from those held here, so to_edit can be called
    // again.
    for (const EntityPtr& p : parts) ed.adds.push_back(p->clone());
    ed.msg = summary();
    return ed;
}

}  // namespace vm::explode
