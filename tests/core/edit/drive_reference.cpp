#include "drive_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <type_traits>
#include <unordered_set>

#include "core/edit/drive_edits.h"
#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/dimension.h"

namespace vm::drive_reference {
using namespace vm::drive;
namespace {

using edits::Ends;

bool is_contour_entity(const Entity& e) { return edits::is_contour_kind(e.kind()); }

// The contours the plain way: every pair of end points compared, a
// union-find over the pairs within TOL_JOIN. The grid of the program is
// only a faster way to find the same pairs.
struct BruteEnds {
    struct End {
        std::uint32_t ent;
        std::uint32_t idx;
        Pt p;
    };
    std::vector<End> list;
    const std::vector<End>& ends() const { return list; }
    template <class F>
    void near(Pt p, F&& f) const {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        for (std::size_t k = 0; k < list.size(); ++k)
            if (geom::dist(list[k].p, p) <= TOL_JOIN) f(k);
    }
};

struct Contours {
    std::vector<Entity*> geo;
    BruteEnds grid;
    std::vector<std::size_t> parent;

    explicit Contours(Document& doc) {
        for (const EntityPtr& e : doc.entities) {
            if (!is_contour_entity(*e)) continue;
            const Ends ends = edits::endpoints(*e);
            const auto i = static_cast<std::uint32_t>(geo.size());
            for (std::uint32_t j = 0; j < ends.n; ++j)
                if (std::isfinite(ends.p[j].x) && std::isfinite(ends.p[j].y)) grid.list.push_back({i, j, ends.p[j]});
            geo.push_back(e.get());
        }
        parent.resize(geo.size());
        for (std::size_t i = 0; i < geo.size(); ++i) parent[i] = i;
        const auto& l = grid.list;
        for (std::size_t a = 0; a < l.size(); ++a)
            for (std::size_t b = a + 1; b < l.size(); ++b)
                if (geom::dist(l[a].p, l[b].p) <= TOL_JOIN) {
                    const std::size_t ra = root(l[a].ent), rb = root(l[b].ent);
                    if (ra != rb) parent[ra] = rb;
                }
    }

    std::size_t root(std::size_t x) {
        while (parent[x] != x) x = parent[x];
        return x;
    }

    std::optional<std::size_t> contour_of(const Entity* e) {
        for (std::size_t i = 0; i < geo.size(); ++i)
            if (geo[i] == e) return root(i);
        return std::nullopt;
    }

    std::vector<std::size_t> members(std::size_t c) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < geo.size(); ++i)
            if (root(i) == c) out.push_back(i);
        return out;
    }
};

// The best ref of a contour entity lying under p: ends before centres,
// middles and quadrants; the first found among equals.
std::optional<Binding> _find_ref(const Contours& c, Pt p) {
    std::optional<Binding> best;
    int best_rank = 100;
    for (const Entity* e : c.geo) {
        const Box b = e->bbox();
        if (p.x < b.xmin - TOL_REF || p.x > b.xmax + TOL_REF || p.y < b.ymin - TOL_REF || p.y > b.ymax + TOL_REF)
            continue;
        for (const SnapRef& r : e->snap_refs()) {
            if (r.ref.empty() || !(geom::dist(r.p, p) <= TOL_REF)) continue;
            const int rank = bind_rank(r.kind);  // contour entities have no "ins" refs
            if (rank < best_rank) {
                best_rank = rank;
                best = Binding{e->id, r.ref};
            }
        }
    }
    return best;
}

// The box of every contour (by root): the union of its members' boxes.
std::unordered_map<std::size_t, Box> _comp_bbox(Contours& c) {
    std::unordered_map<std::size_t, Box> boxes;
    for (std::size_t i = 0; i < c.geo.size(); ++i) {
        const Box b = c.geo[i]->bbox();
        auto [it, fresh] = boxes.emplace(c.root(i), b);
        if (!fresh) it->second = *geom::bbox_union(it->second, b);
    }
    return boxes;
}

// One drive in progress: records every entity before its first change and
// puts the document back exactly as it was, whatever the outcome.
class Session {
public:
    Session(Document& doc, Dimension& dim) : doc_(doc) { touch(dim); }

    void touch(Entity& e) {
        if (!touched_.insert(&e).second) return;
        before_.emplace_back(e.id, e.state());
        objects_.push_back(&e);
    }

    bool is_touched(const Entity& e) const { return touched_.count(&e) != 0; }
    const std::vector<Entity*>& objects() const { return objects_; }

    // Dimensions bound to changed geometry follow it (the document's
    // update_assoc, limited to what this drive changed so that nothing else
    // of the drawing moves). Each is snapshot first so it can be put back.
    void follow() {
        std::unordered_set<int> moved;
        for (const Entity* e : objects_)
            if (e->kind() != Kind::Dimension) moved.insert(e->id);
        for (int id : follower_ids_) moved.insert(id);
        const EntityLookup lookup = [this](int id) -> const Entity* { return doc_.entities.get(id); };
        for (const EntityPtr& e : doc_.entities) {
            if (e->kind() != Kind::Dimension) continue;
            auto& d = static_cast<Dimension&>(*e);
            if (d.assoc.empty()) continue;
            const bool bound = std::any_of(d.assoc.begin(), d.assoc.end(), [&](const auto& kv) {
                return !kv.second.target && moved.count(kv.second.id) != 0;
            });
            if (!bound) continue;
            if (!is_touched(d) && follower_ids_.insert(d.id).second) followers_.emplace_back(&d, d.state());
            if (d.update_assoc(lookup)) moved.insert(d.id);
        }
    }

    DriveResult refuse(std::string_view msg) {
        put_back();
        return {false, std::string(msg), {}, {}};
    }

    DriveResult succeed() {
        StateMap after;
        for (Entity* e : objects_)
            if (doc_.entities.get(e->id) == e) after.emplace_back(e->id, e->state());
        put_back();
        return {true, "", std::move(before_), std::move(after)};
    }

    // True when a joint of end points that held before the change came apart.
    bool torn(const Contours& c) const {
        std::unordered_map<std::size_t, Ends> now;
        for (std::size_t i = 0; i < c.geo.size(); ++i)
            if (is_touched(*c.geo[i])) now.emplace(i, edits::endpoints(*c.geo[i]));
        auto current = [&](const BruteEnds::End& end) {
            auto it = now.find(end.ent);
            if (it == now.end() || end.idx >= it->second.n) return end.p;
            return it->second.p[end.idx];
        };
        const auto& ends = c.grid.ends();
        for (std::size_t k = 0; k < ends.size(); ++k) {
            if (!now.count(ends[k].ent)) continue;
            const Pt here = current(ends[k]);
            bool apart = false;
            c.grid.near(ends[k].p, [&](std::size_t q) {
                if (q != k && !(geom::dist(here, current(ends[q])) <= TOL_JOIN)) apart = true;
            });
            if (apart) return true;
        }
        return false;
    }

private:
    void put_back() {
        for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->set_state(*before_[i].second);
        for (auto& [d, st] : followers_) d->set_state(*st);
    }

    Document& doc_;
    StateMap before_;
    std::vector<Entity*> objects_;
    std::unordered_set<const Entity*> touched_;
    std::vector<std::pair<Entity*, EntityPtr>> followers_;
    std::unordered_set<int> follower_ids_;
};

std::optional<DriveResult> drive_radial(Document& doc, Dimension& dim, double value, Session& s) {
    const Binding* b = dim.assoc.find("circle");
    if (!b) return s.refuse(MSG_NO_CIRCLE_BINDING);
    Entity* e = b->target ? nullptr : doc.entities.get(b->id);
    if (!e) return s.refuse(MSG_CIRCLE_GONE);
    const double r = dim.kind == DimKind::Diameter ? value / 2.0 : value;
    // The ends before the change, to see whether re-radiusing an arc would
    // pull its ends away from its neighbours.
    std::optional<Contours> c;
    if (edits::endpoints(*e).n != 0) c.emplace(doc);
    s.touch(*e);
    if (!edits::set_arc_radius(*e, b->ref, r)) return s.refuse(MSG_RADIUS_REFUSED);
    if (c && s.torn(*c)) return s.refuse(MSG_TORN);
    return std::nullopt;
}

std::optional<DriveResult> drive_linear(Document& doc, Dimension& dim, double value, Session& s) {
    Contours c(doc);
    static constexpr const char* keys[2] = {"p1", "p2"};
    const Pt pts[2] = {dim.p1, dim.p2};
    std::optional<Binding> bind[2];
    for (int k = 0; k < 2; ++k) {
        if (const Binding* b = dim.assoc.find(keys[k])) {
            // A binding to a deleted entity is not replaced by a search.
            if (!b->target && doc.entities.contains(b->id)) bind[k] = *b;
        } else if (auto f = _find_ref(c, pts[k])) {
            bind[k] = *f;
            dim.assoc.set(keys[k], *f);  // a successful drive leaves the dimension bound
            dim.invalidate();
        }
    }
    if (!bind[0] && !bind[1]) return s.refuse(MSG_UNBOUND);

    const std::optional<edits::Extent> measured = edits::linear_extent(dim);
    if (!measured) return s.refuse(MSG_ZERO);
    const Pt u = measured->u;
    const double ext = measured->ext;
    const double sg = ext > 0 ? 1.0 : -1.0;
    const double delta = sg * value - ext;

    std::optional<std::size_t> comp[2];
    for (int k = 0; k < 2; ++k)
        if (bind[k]) comp[k] = c.contour_of(doc.entities.get(bind[k]->id));
    // Points bound only to texts, hatches or dimensions have nothing to move.
    if (!comp[0] && !comp[1]) return s.refuse(MSG_UNBOUND);

    if (comp[0] && comp[1] && *comp[0] == *comp[1]) {
        const std::vector<std::size_t> members = c.members(*comp[0]);
        if (members.size() == 1 && c.geo[members[0]]->kind() == Kind::Circle) {
            auto& circle = static_cast<Circle&>(*c.geo[members[0]]);
            s.touch(circle);
            circle.radius *= value / std::fabs(ext);
            circle.invalidate();
        } else {
            const double tm = (dimstyle::dot(dim.p1, u) + dimstyle::dot(dim.p2, u)) / 2.0;
            auto side = [&](Pt p) { return (dimstyle::dot(p, u) - tm) * sg > 1e-9; };
            for (std::size_t i : members) {
                s.touch(*c.geo[i]);
                edits::stretch_entity(*c.geo[i], side, delta * u.x, delta * u.y);
            }
        }
    } else {
        std::size_t moving = 0;
        std::optional<std::size_t> fixed;
        double factor = 1.0;
        const std::unordered_map<std::size_t, Box> boxes = _comp_bbox(c);
        if (!comp[1]) {
            moving = *comp[0];
            factor = -1.0;
        } else if (comp[0] && edits::box_inside(boxes.at(*comp[0]), boxes.at(*comp[1])) &&
                   !edits::box_inside(boxes.at(*comp[1]), boxes.at(*comp[0]))) {
            moving = *comp[0];
            fixed = comp[1];
            factor = -1.0;
        } else {
            moving = *comp[1];
            fixed = comp[0];
        }
        const Box mbox = boxes.at(moving);
        std::unordered_set<std::size_t> moved{moving};
        for (const auto& [r, b] : boxes)
            if (r != moving && (!fixed || r != *fixed) && edits::box_inside(b, mbox)) moved.insert(r);
        const double dx = factor * delta * u.x, dy = factor * delta * u.y;
        for (std::size_t i = 0; i < c.geo.size(); ++i)
            if (moved.count(c.root(i))) {
                s.touch(*c.geo[i]);
                c.geo[i]->translate(dx, dy);
            }
    }
    if (s.torn(c)) return s.refuse(MSG_TORN);
    return std::nullopt;
}

}  // namespace

std::unordered_map<int, int> components(Document& doc) {
    Contours c(doc);
    std::unordered_map<int, int> out;
    for (std::size_t i = 0; i < c.geo.size(); ++i) out.emplace(c.geo[i]->id, c.geo[c.root(i)]->id);
    return out;
}

DriveResult drive(Document& doc, Dimension& dim, double value) {
    if (!(value > 0.0)) return {false, std::string(MSG_NOT_POSITIVE), {}, {}};
    // No geometry can be made to measure an infinite value.
    if (!std::isfinite(value)) return {false, std::string(MSG_NOT_EXACT), {}, {}};
    if (std::fabs(dim.measurement() - value) < TOL_OK) return {true, std::string(MSG_ALREADY), {}, {}};

    Session s(doc, dim);
    std::optional<DriveResult> refused;
    switch (dim.kind) {
        case DimKind::Diameter:
        case DimKind::Radius: refused = drive_radial(doc, dim, value, s); break;
        case DimKind::Linear:
        case DimKind::Aligned: refused = drive_linear(doc, dim, value, s); break;
        case DimKind::Angular:
        case DimKind::Leader: return s.refuse(MSG_ANGULAR);
    }
    if (refused) return std::move(*refused);

    s.follow();
    if (!(std::fabs(dim.measurement() - value) <= TOL_OK)) return s.refuse(MSG_NOT_EXACT);
    const std::string_view shown = dim.text.empty() ? std::string_view("<>") : std::string_view(dim.text);
    if (shown.find("<>") == std::string_view::npos) {
        dim.text = "<>";
        dim.invalidate();
    }
    return s.succeed();
}

}  // namespace vm::drive_reference
