#include "core/document.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "core/dimension.h"
#include "core/geom.h"
#include "core/num.h"
#include "core/parallel.h"
#include "core/sheets.h"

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
    return e;
}

Entity* Document::translate(int id, double dx, double dy) {
    Entity* e = entities.get(id);
    if (!e) return nullptr;
    e->translate(dx, dy);
    changes_.modified(id);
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
    return e->id;
}

void Document::restore(const EntityPtr& e) {
    // Put over an entity of the same id, it takes that one's place: to a
    // listener the id changed (recorded as added, a remove later in the step
    // would hide that the id is gone).
    const bool over = entities.contains(e->id);
    attach_dimension(*e);
    entities.put(e);
    if (e->kind() == Kind::Dimension)
        dims_.insert(e->id);
    else
        dims_.erase(e->id);
    next_id_ = std::max(next_id_, e->id + 1);
    if (over)
        changes_.modified(e->id);
    else
        changes_.added(e->id);
}

EntityPtr Document::remove(int id) {
    EntityPtr e = entities.take(id);
    if (e) changes_.removed(id);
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
    // arithmetic on the entity alone. The rest (texts, hatches, dimensions:
    // their boxes build shared caches) and boxes with a NaN, whose union
    // depends on the order, are left to the walk in the drawing's order.
    struct Part {
        std::optional<Box> b;
        bool in_order = false;  // only the walk in order can answer
    };
    const std::span<const EntityPtr> all = entities.storage();
    std::vector<Part> parts(std::min<std::size_t>(64, all.size() / (PRIME_BOXES_FROM / 2) + 1));
    const std::size_t step = (all.size() + parts.size() - 1) / parts.size();
    parallel::for_chunks(parts.size(), 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            Part& p = parts[k];
            // Neighbours often share a layer: its visibility is looked up once.
            const std::string* layer = nullptr;
            bool shown = true;
            for (std::size_t i = k * step, end = std::min(all.size(), i + step); i < end; ++i) {
                const Entity* e = all[i].get();
                if (!e) continue;
                if (visible_only) {
                    if (!layer || e->layer != *layer) {
                        layer = &e->layer;
                        shown = is_visible(*e);
                    }
                    if (!shown) continue;
                }
                e->prime_bbox();
                if (!e->bbox_known()) {
                    p.in_order = true;
                    continue;
                }
                const Box eb = e->bbox();
                if (std::isnan(eb.xmin) || std::isnan(eb.ymin) || std::isnan(eb.xmax) || std::isnan(eb.ymax))
                    p.in_order = true;
                p.b = geom::bbox_union(p.b, eb);
            }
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
    std::vector<Part> parts(std::min<std::size_t>(64, all.size() / (PRIME_BOXES_FROM / 2) + 1));
    const std::size_t step = (all.size() + parts.size() - 1) / parts.size();
    parallel::for_chunks(parts.size(), 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            Part& p = parts[k];
            std::size_t last = 0;
            for (std::size_t i = k * step, end = std::min(all.size(), i + step); i < end; ++i) {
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

void Document::update_assoc() {
    // Only the dimensions are visited: notify runs after every step, and a
    // walk over a drawing of 100 000 entities would cost more than the step.
    const EntityLookup lookup = [this](int id) -> const Entity* { return entities.get(id); };
    for (int id : dims_) {
        Entity* e = entities.get(id);
        if (!e || e->kind() != Kind::Dimension) continue;
        auto& d = static_cast<Dimension&>(*e);
        if (d.is_associative() && d.update_assoc(lookup)) changes_.modified(d.id);
    }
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

// Candidate geometry for binding dimensions, with a coarse grid over the
// candidates' boxes so that a drawing of many entities and many dimensions
// does not test every pair. Queries return candidates in document order.
class BindIndex {
public:
    BindIndex(std::vector<const Entity*> cands, double tol) : cands_(std::move(cands)), tol_(tol) {
        boxes_.reserve(cands_.size());
        std::optional<Box> all;
        for (const Entity* e : cands_) {
            Box b = e->bbox();
            b = {b.xmin - tol, b.ymin - tol, b.xmax + tol, b.ymax + tol};
            boxes_.push_back(b);
            all = geom::bbox_union(all, b);
        }
        if (!all || cands_.size() < 64) return;
        origin_ = {all->xmin, all->ymin};
        const double w = std::max(all->xmax - all->xmin, 1e-9), h = std::max(all->ymax - all->ymin, 1e-9);
        const double per_cell = std::sqrt(w * h / static_cast<double>(cands_.size())) * 2.0;
        // Extents beyond the range of doubles (a file with absurd
        // coordinates) get no grid: every query tests every candidate.
        if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(per_cell)) return;
        cell_ = std::max(per_cell, 1e-6);
        // Counted in doubles: a very long, thin drawing would overflow a long.
        nx_ = static_cast<long>(std::min(4096.0, std::floor(w / cell_) + 1.0));
        ny_ = static_cast<long>(std::min(4096.0, std::floor(h / cell_) + 1.0));
        cell_ = std::max(w / static_cast<double>(nx_), h / static_cast<double>(ny_)) * (1.0 + 1e-12);
        cells_.resize(static_cast<std::size_t>(nx_ * ny_));
        for (std::size_t i = 0; i < cands_.size(); ++i) {
            const Box& b = boxes_[i];
            const long x0 = cx(b.xmin), x1 = cx(b.xmax), y0 = cy(b.ymin), y1 = cy(b.ymax);
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > 256) {
                large_.push_back(i);
                continue;
            }
            for (long y = y0; y <= y1; ++y)
                for (long x = x0; x <= x1; ++x) cells_[static_cast<std::size_t>(y * nx_ + x)].push_back(i);
        }
    }

    // Candidate indexes whose grown box contains p, ascending.
    std::vector<std::size_t> at(Pt p) const {
        std::vector<std::size_t> out;
        auto test = [&](std::size_t i) {
            const Box& b = boxes_[i];
            if (p.x >= b.xmin && p.x <= b.xmax && p.y >= b.ymin && p.y <= b.ymax) out.push_back(i);
        };
        if (cells_.empty()) {
            for (std::size_t i = 0; i < cands_.size(); ++i) test(i);
            return out;
        }
        const long x = cx(p.x), y = cy(p.y);
        if (x >= 0 && y >= 0 && x < nx_ && y < ny_ && p.x >= origin_.x && p.y >= origin_.y)
            for (std::size_t i : cells_[static_cast<std::size_t>(y * nx_ + x)]) test(i);
        for (std::size_t i : large_) test(i);
        std::sort(out.begin(), out.end());
        return out;
    }

    const Entity* cand(std::size_t i) const { return cands_[i]; }
    const std::vector<const Entity*>& all() const { return cands_; }

    // The best reference lying within tol of p: [entity id, ref].
    std::optional<Binding> lookup(Pt p) const {
        std::optional<Binding> best;
        int best_rank = 100;
        for (std::size_t i : at(p)) {
            const Entity* e = cands_[i];
            for (const SnapRef& r : e->snap_refs()) {
                if (r.ref.empty() || geom::dist(r.p, p) > tol_) continue;
                const int rank = bind_rank(r.kind);
                if (rank < best_rank) {
                    best_rank = rank;
                    best = Binding{e->id, r.ref};
                }
            }
        }
        return best;
    }

private:
    long cx(double x) const { return cell_index((x - origin_.x) / cell_, nx_); }
    long cy(double y) const { return cell_index((y - origin_.y) / cell_, ny_); }
    // A cell number clamped to 0 .. n - 1 before it becomes an integer.
    static long cell_index(double v, long n) {
        if (!(v > 0.0)) return 0;
        return v >= static_cast<double>(n - 1) ? n - 1 : static_cast<long>(v);
    }

    std::vector<const Entity*> cands_;
    std::vector<Box> boxes_;
    double tol_;
    Pt origin_;
    double cell_ = 1.0;
    long nx_ = 0, ny_ = 0;
    std::vector<std::vector<std::size_t>> cells_;
    std::vector<std::size_t> large_;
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
    std::vector<const Entity*> cands;
    std::vector<Dimension*> dims;
    for (const EntityPtr& e : entities) {
        if (e->kind() == Kind::Dimension) {
            auto* d = static_cast<Dimension*>(e.get());
            if (d->assoc.empty()) dims.push_back(d);
        } else if (e->kind() != Kind::Text) {
            cands.push_back(e.get());
        }
    }
    if (dims.empty()) return 0;
    const BindIndex index(std::move(cands), tol);
    int bound = 0;
    for (Dimension* d : dims) {
        switch (d->kind) {
            case DimKind::Linear:
            case DimKind::Aligned:
                if (auto b = index.lookup(d->p1)) d->assoc.set("p1", *b);
                if (auto b = index.lookup(d->p2)) d->assoc.set("p2", *b);
                break;
            case DimKind::Leader:
                if (auto b = index.lookup(d->p1)) d->assoc.set("p1", *b);
                break;
            case DimKind::Diameter:
            case DimKind::Radius:
                for (const Entity* e : index.all()) {
                    bool found = false;
                    for (const auto& [ref, c] : circle_refs(*e)) {
                        if (geom::dist(c.center, d->p1) <= tol && std::fabs(c.r - d->radius) <= tol) {
                            d->assoc.set("circle", Binding{e->id, ref});
                            found = true;
                            break;
                        }
                    }
                    if (found) break;
                }
                break;
            case DimKind::Angular: break;
        }
        if (!d->assoc.empty()) ++bound;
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
    part_groups.clear();
    print_overrides.clear();
    current_layer = "0";
    changes_.all();
    notify();
}

}  // namespace vm
