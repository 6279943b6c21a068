#include "core/model/document.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <span>
#include <string_view>
#include <utility>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/sheets.h"
#include "core/services/parallel.h"

namespace vm {

// --- LayerTable ---------------------------------------------------------------

Layer* LayerTable::find(const std::string& name) {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &items_[it->second];
}

const Layer* LayerTable::find(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &items_[it->second];
}

Layer& LayerTable::put(Layer l) {
    if (Layer* have = find(l.name)) {
        *have = std::move(l);
        return *have;
    }
    index_.emplace(l.name, items_.size());
    items_.push_back(std::move(l));
    return items_.back();
}

Layer& LayerTable::insert(std::size_t at, Layer l) {
    if (Layer* have = find(l.name)) {
        *have = std::move(l);
        return *have;
    }
    at = std::min(at, items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(l));
    reindex();
    return items_[at];
}

std::size_t LayerTable::index_of(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? items_.size() : it->second;
}

bool LayerTable::erase(const std::string& name) {
    auto it = index_.find(name);
    if (it == index_.end()) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(it->second));
    reindex();
    return true;
}

void LayerTable::clear() {
    items_.clear();
    index_.clear();
}

std::vector<std::string> LayerTable::names() const {
    std::vector<std::string> out;
    out.reserve(items_.size());
    for (const Layer& l : items_) out.push_back(l.name);
    return out;
}

void LayerTable::reindex() {
    index_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].name, i);
}

// --- Document -----------------------------------------------------------------

Document::Document() : dim_style(std::make_shared<dimstyle::DimStyle>()) { layers.put(Layer{"0"}); }

Document::ListenerId Document::subscribe(Listener fn) {
    const ListenerId id = next_listener_++;
    if (listeners_.empty()) changes_.set_on(true);
    listeners_.emplace_back(id, std::move(fn));
    return id;
}

void Document::unsubscribe(ListenerId id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const auto& l) { return l.first == id; }),
                     listeners_.end());
    if (listeners_.empty()) changes_.set_on(false);
}

void Document::notify() {
    update_assoc();
    // Taken before the listeners run: what they change goes into the next set.
    const ChangeSet cs = changes_.take();
    // Iterate over a copy: listeners may subscribe or unsubscribe meanwhile.
    const auto snapshot = listeners_;
    for (const auto& [id, fn] : snapshot) {
        const bool still = std::any_of(listeners_.begin(), listeners_.end(), [id = id](const auto& l) { return l.first == id; });
        if (still) fn(cs);
    }
}

Entity* Document::set_state(int id, const Entity& st) {
    Entity* e = entities.get(id);
    if (!e) return nullptr;
    e->set_state(st);
    attach_dimension(*e);
    changes_.modified(id);
    touched(id);
    return e;
}

Entity* Document::translate(int id, double dx, double dy) {
    Entity* e = entities.get(id);
    if (!e) return nullptr;
    e->translate(dx, dy);
    changes_.modified(id);
    touched(id);
    return e;
}

Entity* Document::swap_state(int id, Entity& held) {
    Entity* e = entities.get(id);
    if (!e) return nullptr;
    e->swap_state(held);
    attach_dimension(*e);
    changes_.modified(id);
    touched(id);
    return e;
}

Layer& Document::ensure_layer(const std::string& name, std::int64_t color) {
    if (Layer* l = layers.find(name)) return *l;
    // A layer panel must hear of a layer that an entity brought along.
    changes_.layers();
    return layers.put(Layer{name, color});
}

std::int64_t Document::layer_color(const std::string& name) const {
    if (name == AXIS_LAYER && dim_style && dim_style->color_center) return *dim_style->color_center;
    const Layer* l = layers.find(name);
    return l ? l->color : 7;
}

bool Document::is_visible(const Entity& e) const {
    const Layer* l = layers.find(e.layer);
    return !l || l->visible;
}

int Document::add(const EntityPtr& e) {
    e->id = next_id_++;
    attach_dimension(*e);
    ensure_layer(e->layer, e->layer == dim_layer ? 4 : 7);
    entities.put(e);
    if (e->kind() == Kind::Dimension) dims_.insert(e->id);
    changes_.added(e->id);
    touched(e->id);
    return e->id;
}

void Document::restored(const Entity& e, bool over) {
    // Put over an entity of the same id, it takes that one's place: to a
    // listener the id changed (recorded as added, a remove later in the step
    // would hide that the id is gone).
    if (e.kind() == Kind::Dimension)
        dims_.insert(e.id);
    else
        dims_.erase(e.id);
    next_id_ = std::max(next_id_, e.id + 1);
    if (over)
        changes_.modified(e.id);
    else
        changes_.added(e.id);
    touched(e.id);
}

void Document::restore(const EntityPtr& e) {
    const bool over = entities.contains(e->id);
    attach_dimension(*e);
    entities.put(e);
    restored(*e, over);
}

void Document::restore(std::span<const EntityPtr> es) {
    std::vector<char> over(es.size(), 0);
    for (std::size_t i = 0; i < es.size(); ++i) {
        if (!es[i]) continue;
        over[i] = entities.contains(es[i]->id) ? 1 : 0;
        attach_dimension(*es[i]);
    }
    entities.put_all(es);
    for (std::size_t i = 0; i < es.size(); ++i)
        if (es[i]) restored(*es[i], over[i] != 0);
}

EntityPtr Document::remove(int id) {
    EntityPtr e = entities.take(id);
    if (e) {
        changes_.removed(id);
        touched(id);
    }
    dims_.erase(id);
    return e;
}

std::vector<EntityPtr> Document::visible_entities() {
    std::vector<EntityPtr> out;
    for_each_visible([&](const EntityPtr& e) { out.push_back(e); });
    return out;
}

std::vector<ConstEntityPtr> Document::visible_entities() const {
    std::vector<ConstEntityPtr> out;
    for_each_visible([&](EntityMap::ConstRef e) { out.push_back(e); });
    return out;
}

std::optional<Box> Document::bounds(bool visible_only) const {
    // A drawing just read has no box worked out yet: each range of the
    // storage is boxed on a processor of its own where the box is
    // arithmetic on the entity alone or a text's (measured by the font
    // services, which answer from any thread). The rest (laser texts,
    // hatches, dimensions: their boxes build shared caches) and boxes with
    // a NaN, whose union depends on the order, are left to the walk in the
    // drawing's order.
    struct Part {
        std::optional<Box> b;
        bool in_order = false;  // only the walk in order can answer
    };
    const std::span<const EntityPtr> all = entities.storage();
    const std::vector<Part> parts =
        parallel::parts<Part>(all.size(), PRIME_BOXES_FROM / 2, [&](Part& p, std::size_t from, std::size_t to) {
            // Neighbours often share a layer: its visibility is looked up once.
            const std::string* layer = nullptr;
            bool shown = true;
            for (std::size_t i = from; i < to; ++i) {
                const Entity* e = all[i].get();
                if (!e) continue;
                if (visible_only) {
                    if (!layer || e->layer != *layer) {
                        layer = &e->layer;
                        shown = is_visible(*e);
                    }
                    if (!shown) continue;
                }
                e->prime_bbox(Entity::Prime::WithTexts);
                if (!e->bbox_known()) {
                    p.in_order = true;
                    continue;
                }
                const Box eb = e->bbox();
                if (std::isnan(eb.xmin) || std::isnan(eb.ymin) || std::isnan(eb.xmax) || std::isnan(eb.ymax))
                    p.in_order = true;
                p.b = geom::bbox_union(p.b, eb);
            }
        });
    std::optional<Box> b;
    if (std::none_of(parts.begin(), parts.end(), [](const Part& p) { return p.in_order; })) {
        for (const Part& p : parts) b = geom::bbox_union(b, p.b);
        return b;
    }
    for (const EntityMap::ConstRef e : entities)
        if (!visible_only || is_visible(*e)) b = geom::bbox_union(b, e->bbox());
    return b;
}

void Document::prime_boxes(Entity::Prime what) const {
    const std::span<const EntityPtr> all = entities.storage();
    parallel::for_chunks(all.size(), PRIME_BOXES_FROM / 2, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (all[i]) all[i]->prime_bbox(what);
    });
}

std::unordered_map<std::string, int> Document::layer_counts() const {
    // Each range of the storage counts on a processor of its own into a
    // short list searched from the name met last (a drawing has few layers
    // and neighbours often share one: far cheaper than hashing every
    // entity's name); a range that meets many names hashes them.
    struct Part {
        std::vector<std::pair<std::string_view, int>> few;
        std::unordered_map<std::string_view, int> many;
    };
    constexpr std::size_t FEW = 32;
    const std::span<const EntityPtr> all = entities.storage();
    const std::vector<Part> parts =
        parallel::parts<Part>(all.size(), PRIME_BOXES_FROM / 2, [&](Part& p, std::size_t from, std::size_t to) {
            std::size_t last = 0;
            for (std::size_t i = from; i < to; ++i) {
                if (!all[i]) continue;
                const std::string_view name = all[i]->layer;
                if (!p.many.empty()) {
                    ++p.many[name];
                    continue;
                }
                if (last < p.few.size() && p.few[last].first == name) {
                    ++p.few[last].second;
                    continue;
                }
                last = 0;
                while (last < p.few.size() && p.few[last].first != name) ++last;
                if (last < p.few.size()) {
                    ++p.few[last].second;
                } else if (p.few.size() < FEW) {
                    p.few.emplace_back(name, 1);
                } else {
                    for (const auto& [n, c] : p.few) p.many[n] += c;
                    ++p.many[name];
                }
            }
        });
    std::unordered_map<std::string, int> out;
    for (const Part& p : parts) {
        for (const auto& [n, c] : p.few)
            if (p.many.empty()) out[std::string(n)] += c;
        for (const auto& [n, c] : p.many) out[std::string(n)] += c;
    }
    return out;
}

std::optional<Box> Document::underlay_bounds() const {
    std::optional<Box> b;
    for (const Underlay& u : underlays)
        if (u.visible) b = geom::bbox_union(b, u.bbox());
    return b;
}

void Document::attach_dimension(Entity& e) const {
    if (e.kind() == Kind::Dimension) static_cast<Dimension&>(e).attach(dim_style, dimscale);
}

void Document::touched(int id) noexcept {
    if (assoc_all_ || dims_.empty()) return;
    // As many as the dimensions: a look at all of them costs no more.
    if (assoc_dirty_.size() >= dims_.size()) {
        assoc_all_ = true;
        assoc_dirty_.clear();
        return;
    }
    try {
        assoc_dirty_.push_back(id);
    } catch (const std::bad_alloc&) {  // the next look takes in everything instead
        assoc_all_ = true;
        assoc_dirty_.clear();
    }
}

void Document::update_assoc(std::vector<FollowedDim>* followed) {
    // Only the dimensions are visited: notify runs after every step, and a
    // walk over a drawing of 100 000 entities would cost more than the step.
    const EntityLookup lookup = [this](int id) -> const Entity* { return entities.get(id); };
    // A bound dimension follows; whether it moved.
    const auto follow = [&](int id) {
        Entity* e = entities.get(id);
        if (!e || e->kind() != Kind::Dimension) return false;
        auto& d = static_cast<Dimension&>(*e);
        if (!d.is_associative()) return false;
        const Dimension::Place was = d.place();
        if (!d.update_assoc(lookup)) return false;
        changes_.modified(d.id);
        if (followed)
            followed->push_back(FollowedDim{std::static_pointer_cast<Dimension>(entities.get_ptr(id)), was, d.place()});
        return true;
    };
    // The entities a dimension is bound to lead to it.
    const auto bind = [&](int id) {
        const Entity* e = entities.get(id);
        if (!e || e->kind() != Kind::Dimension) return;
        for (const auto& [key, b] : static_cast<const Dimension&>(*e).assoc) {
            if (b.target) continue;
            std::vector<int>& to = bound_dims_[b.id];
            if (std::find(to.begin(), to.end(), id) == to.end()) to.push_back(id);
        }
    };
    const bool all = assoc_all_;
    // Until this look is done the next one looks at everything: a look cut
    // short (memory running out) must not leave a dimension behind.
    assoc_all_ = true;
    std::vector<int> moved;
    if (all) {
        assoc_dirty_.clear();
        bound_dims_.clear();
        for (int id : dims_) bind(id);
        for (int id : dims_)
            if (follow(id)) moved.push_back(id);
    } else {
        // The dimensions touched and those bound to what was touched, in the
        // order of a walk over all of them; one that moves leads on to the
        // dimensions bound to it that such a walk meets later.
        std::set<int> look;
        for (int id : assoc_dirty_) {
            if (dims_.count(id)) {
                look.insert(id);
                bind(id);
            }
            if (const auto it = bound_dims_.find(id); it != bound_dims_.end())
                look.insert(it->second.begin(), it->second.end());
        }
        assoc_dirty_.clear();
        while (!look.empty()) {
            const int id = *look.begin();
            look.erase(look.begin());
            if (!follow(id)) continue;
            moved.push_back(id);
            if (const auto it = bound_dims_.find(id); it != bound_dims_.end())
                for (int next : it->second)
                    if (next > id) look.insert(next);
        }
    }
    assoc_all_ = false;
    // What is bound to a dimension that moved and came before it follows
    // at the next look, as after a walk over all of them.
    for (int id : moved) touched(id);
}

void Document::set_dimscale(double k, bool notify_after) {
    dimscale = k;
    changes_.style();
    for (int id : dims_)
        if (Entity* e = entities.get(id); e && e->kind() == Kind::Dimension) static_cast<Dimension&>(*e).attach(dim_style, k);
    if (notify_after) notify();
}

int bind_rank(SnapKind k) {
    switch (k) {
        case SnapKind::End: return 0;
        case SnapKind::Cen: return 1;
        case SnapKind::Mid: return 2;
        case SnapKind::Qua: return 3;
        case SnapKind::Ins: return 4;
        case SnapKind::Node: return 9;
    }
    return 9;
}

namespace {

// The points dimensions look for references at, with a grid over them. A
// drawing has far fewer dimension points than entities: each entity is
// asked which points its box holds, instead of filing every entity's box
// (on 380 000 entities with 1 600 dimensions the entities' grid took 100 MB
// and most of the reading's time).
class PointGrid {
public:
    explicit PointGrid(std::vector<Pt> pts) : pts_(std::move(pts)) {
        std::optional<Box> all;
        for (const Pt& p : pts_)
            if (std::isfinite(p.x) && std::isfinite(p.y)) all = geom::bbox_union(all, Box{p.x, p.y, p.x, p.y});
        if (!all || pts_.size() < 16) return;
        origin_ = {all->xmin, all->ymin};
        const double w = all->xmax - all->xmin, h = all->ymax - all->ymin;
        const double side = std::ceil(std::sqrt(static_cast<double>(pts_.size())));
        cell_ = std::max({w / side, h / side, 1e-9});
        if (!std::isfinite(cell_)) return;  // points spread past the range of doubles: no grid
        nx_ = static_cast<long>(std::min(side, std::floor(w / cell_)) + 1.0);
        ny_ = static_cast<long>(std::min(side, std::floor(h / cell_)) + 1.0);
        cells_.resize(static_cast<std::size_t>(nx_ * ny_));
        for (std::size_t i = 0; i < pts_.size(); ++i) {
            const Pt& p = pts_[i];
            if (std::isfinite(p.x) && std::isfinite(p.y))
                cells_[static_cast<std::size_t>(cy(p.y) * nx_ + cx(p.x))].push_back(i);
            else
                odd_.push_back(i);  // asked of every box
        }
    }

    // Calls f(i) for every point i inside b (edges included), in no
    // particular order. A point that is not a number lies in no box.
    template <class F>
    void inside(const Box& b, F&& f) const {
        auto test = [&](std::size_t i) {
            const Pt& p = pts_[i];
            if (p.x >= b.xmin && p.x <= b.xmax && p.y >= b.ymin && p.y <= b.ymax) f(i);
        };
        auto test_all = [&] {
            for (std::size_t i = 0; i < pts_.size(); ++i) test(i);
        };
        if (cells_.empty()) return test_all();
        const long x0 = cx(b.xmin), x1 = cx(b.xmax), y0 = cy(b.ymin), y1 = cy(b.ymax);
        if (static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1) > static_cast<double>(pts_.size()))
            return test_all();
        for (std::size_t i : odd_) test(i);
        // The grid's points lie at or after its origin: a box wholly before
        // it (or with a NaN) holds none of them.
        if (!(b.xmax >= origin_.x && b.ymax >= origin_.y)) return;
        for (long y = y0; y <= y1; ++y)
            for (long x = x0; x <= x1; ++x)
                for (std::size_t i : cells_[static_cast<std::size_t>(y * nx_ + x)]) test(i);
    }

private:
    long cx(double x) const { return cell_index((x - origin_.x) / cell_, nx_); }
    long cy(double y) const { return cell_index((y - origin_.y) / cell_, ny_); }
    // A cell number clamped to 0 .. n - 1 before it becomes an integer.
    static long cell_index(double v, long n) {
        if (!(v > 0.0)) return 0;
        return v >= static_cast<double>(n - 1) ? n - 1 : static_cast<long>(v);
    }

    std::vector<Pt> pts_;
    Pt origin_;
    double cell_ = 1.0;
    long nx_ = 0, ny_ = 0;
    std::vector<std::vector<std::size_t>> cells_;
    std::vector<std::size_t> odd_;  // points not finite
};

// The circle references of a candidate for radial binding.
std::vector<std::pair<std::string, RefCircle>> circle_refs(const Entity& e) {
    std::vector<std::pair<std::string, RefCircle>> out;
    if (e.kind() == Kind::Circle || e.kind() == Kind::Arc) {
        if (auto c = e.ref_circle("circle")) out.emplace_back("circle", *c);
    } else if (e.kind() == Kind::Polyline) {
        const auto& pl = static_cast<const Polyline&>(e);
        for (std::size_t i = 0, n = pl.segment_count(); i < n; ++i) {
            const std::string name = "a" + num::int_text(static_cast<long long>(i));
            if (auto c = pl.ref_circle(name)) out.emplace_back(name, *c);
        }
    }
    return out;
}

}  // namespace

int Document::reassociate(double tol) {
    // A dimension point binds to the reference of lowest rank within tol
    // of it, among the entities (not texts, not dimensions) whose box grown
    // by tol holds it; of equal ranks the first in the drawing's order, and
    // of one entity's references the first it names. A radial dimension
    // binds to the first circle reference, in the same orders, whose centre
    // and radius agree with it within tol. The entities are walked once in
    // the drawing's order, each asked about the points its box holds.
    struct Ask {
        Dimension* d;
        const char* key;
        Pt p;
        int rank = 100;
        std::optional<Binding> best = {};
    };
    std::vector<Ask> asks;
    std::vector<Dimension*> dims, radial;
    for (const EntityPtr& e : entities) {
        if (e->kind() != Kind::Dimension) continue;
        auto* d = static_cast<Dimension*>(e.get());
        if (!d->assoc.empty()) continue;
        dims.push_back(d);
        switch (d->kind) {
            case DimKind::Linear:
            case DimKind::Aligned:
                asks.push_back({d, "p1", d->p1});
                asks.push_back({d, "p2", d->p2});
                break;
            case DimKind::Leader: asks.push_back({d, "p1", d->p1}); break;
            case DimKind::Diameter:
            case DimKind::Radius: radial.push_back(d); break;
            case DimKind::Angular: break;
        }
    }
    if (dims.empty()) return 0;
    std::vector<Pt> pts;
    pts.reserve(asks.size());
    for (const Ask& a : asks) pts.push_back(a.p);
    const PointGrid points(std::move(pts));
    std::vector<Pt> centres;
    centres.reserve(radial.size());
    for (const Dimension* d : radial) centres.push_back(d->p1);
    const PointGrid circles(std::move(centres));
    std::vector<char> radial_bound(radial.size(), 0);
    std::size_t radial_left = radial.size();
    // The walk asks every entity for its box: on a drawing just read none is
    // worked out yet, and those that are arithmetic alone are worked out on
    // every processor first (the boxes are the walk's own, kept for later).
    if (!asks.empty()) prime_boxes(Entity::Prime::Arithmetic);
    // The distance as far as it is compared with tol: infinite where a
    // coordinate is already farther apart (the distance is never less than
    // either), so no hypot for most pairs; a NaN stays a NaN.
    const auto dist = [tol](Pt a, Pt b) {
        return std::fabs(a.x - b.x) > tol || std::fabs(a.y - b.y) > tol ? HUGE_VAL : geom::dist(a, b);
    };
    std::vector<std::size_t> held;
    for (const EntityPtr& ep : entities) {
        const Entity& e = *ep;
        if (e.kind() == Kind::Dimension || e.kind() == Kind::Text) continue;
        if (!asks.empty()) {
            const Box b = e.bbox();
            held.clear();
            points.inside({b.xmin - tol, b.ymin - tol, b.xmax + tol, b.ymax + tol},
                          [&](std::size_t i) { held.push_back(i); });
            if (!held.empty()) {
                const std::vector<SnapRef> refs = e.snap_refs();
                for (const std::size_t i : held) {
                    Ask& a = asks[i];
                    for (const SnapRef& r : refs) {
                        if (r.ref.empty() || dist(r.p, a.p) > tol) continue;
                        const int rank = bind_rank(r.kind);
                        if (rank < a.rank) {
                            a.rank = rank;
                            a.best = Binding{e.id, r.ref};
                        }
                    }
                }
            }
        }
        if (radial_left > 0) {
            for (const auto& named : circle_refs(e)) {
                // Plain references: a lambda may not capture structured
                // bindings before C++20 compilers caught up (clang 14).
                const std::string& ref = named.first;
                const RefCircle& c = named.second;
                circles.inside({c.center.x - tol, c.center.y - tol, c.center.x + tol, c.center.y + tol},
                               [&](std::size_t i) {
                                   Dimension* d = radial[i];
                                   if (radial_bound[i] ||
                                       !(dist(c.center, d->p1) <= tol && std::fabs(c.r - d->radius) <= tol))
                                       return;
                                   d->assoc.set("circle", Binding{e.id, ref});
                                   radial_bound[i] = 1;
                                   --radial_left;
                               });
            }
        }
    }
    for (Ask& a : asks)
        if (a.best) a.d->assoc.set(a.key, std::move(*a.best));
    int bound = 0;
    for (const Dimension* d : dims)
        if (!d->assoc.empty()) ++bound;
    // Bound here, outside the steps: the next look takes in every dimension.
    if (bound > 0) {
        assoc_all_ = true;
        assoc_dirty_.clear();
    }
    return bound;
}

std::optional<double> Document::planned_dimscale() const {
    const auto b = bounds(true);
    if (!b) return std::nullopt;
    if (b->xmax - b->xmin < 1e-9 && b->ymax - b->ymin < 1e-9) return std::nullopt;
    return 1.0 / sheets::plan_sheet(*b, sheets::SheetSettings{}).scale;
}

bool Document::auto_dimscale() {
    if (!dimscale_auto) return false;
    const auto k = planned_dimscale();
    if (!k || std::fabs(*k - dimscale) < 1e-9) return false;
    set_dimscale(*k, false);
    return true;
}

void Document::replace_contents(Document& other) {
    // Adopting itself keeps the drawing: moving a map onto itself would empty it.
    if (&other != this) {
        entities = std::move(other.entities);
        dims_ = std::move(other.dims_);
        other.dims_.clear();
        layers = std::move(other.layers);
        file_path = other.file_path;
        source_units = other.source_units;
        dxf_version = other.dxf_version;
        dim_style = other.dim_style;
        dimscale = other.dimscale;
        next_id_ = other.next_id_;
        underlays = other.underlays;
    }
    dimscale_auto = other.dimscale_from_file ? false : other.dimscale_auto;
    assoc_all_ = true;
    assoc_dirty_.clear();
    part_groups.clear();
    print_overrides.clear();
    current_layer = "0";
    changes_.all();
    notify();
}

}  // namespace vm
