#include "core/edit/drive.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <stdexcept>
#include <unordered_set>

#include "core/edit/drive_edits.h"
#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/dimension.h"

namespace vm::drive {
namespace {

using edits::Ends;

// The end points of the contour entities, filed by grid cells 4 x TOL_JOIN
// wide: a point's partners lie in the cells around its own. Cells are hashed
// into buckets laid out by one counting sort, so filing is linear in the
// number of ends and a query reads a few short runs.
class EndCells {
public:
    struct End {
        Pt p;
        std::uint32_t ent;     // index into the contour entity list
        std::uint32_t bucket;  // NONE for a point that is not finite (never filed)
    };
    static constexpr std::uint32_t NONE = ~std::uint32_t{0};
    static constexpr double CELL = 4.0 * TOL_JOIN;

    void clear() {
        ends_.clear();
        first_.assign(1, 0);
    }

    void reserve(std::size_t entities) {
        ends_.reserve(2 * entities);
        first_.reserve(entities + 1);
    }

    // The ends of the next entity (in the order of its index).
    void add(const Ends& e) {
        const auto ent = static_cast<std::uint32_t>(first_.size() - 1);
        for (std::size_t j = 0; j < e.n; ++j) ends_.push_back({e.p[j], ent, NONE});
        first_.push_back(static_cast<std::uint32_t>(ends_.size()));
    }

    // Files the added ends into their buckets: a counting sort whose table
    // is read ahead, since its reads land anywhere in it.
    void finish() {
        const std::size_t n = ends_.size();
        const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(n, 16));
        mask_ = buckets - 1;
        start_.assign(buckets + 1, 0);
        for (End& e : ends_)
            if (std::isfinite(e.p.x) && std::isfinite(e.p.y)) e.bucket = bucket(cell(e.p.x), cell(e.p.y));
        constexpr std::size_t AHEAD = 16;
        for (std::size_t k = 0; k < n; ++k) {
            if (k + AHEAD < n) __builtin_prefetch(&start_[ends_[k + AHEAD].bucket & mask_], 1);
            if (ends_[k].bucket != NONE) ++start_[ends_[k].bucket];
        }
        std::uint32_t sum = 0;
        for (std::size_t b = 0; b < buckets; ++b) start_[b] = sum += start_[b];
        start_[buckets] = sum;
        items_.resize(sum);
        for (std::size_t k = n; k-- > 0;) {
            if (k >= AHEAD) __builtin_prefetch(&start_[ends_[k - AHEAD].bucket & mask_], 1);
            if (ends_[k].bucket != NONE) items_[--start_[ends_[k].bucket]] = static_cast<std::uint32_t>(k);
        }
    }

    const std::vector<End>& ends() const { return ends_; }
    // The ends of entity i: [first(i), first(i + 1)); the j-th of them is its
    // j-th end point.
    std::uint32_t first(std::size_t i) const { return first_[i]; }

    // Calls f(index of end) for every filed end within TOL_JOIN of p. A cell
    // is wider than the query square (its side is 4 x TOL_JOIN with a margin
    // for rounding), so the square meets 2 x 2 cells, rarely more.
    template <class F>
    void near(Pt p, F&& f) const {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        constexpr double reach = 2.0 * TOL_JOIN;
        const std::int64_t x0 = cell(p.x - reach), x1 = cell(p.x + reach);
        const std::int64_t y0 = cell(p.y - reach), y1 = cell(p.y + reach);
        std::uint32_t seen[9];
        std::size_t n_seen = 0;
        for (std::int64_t cx = x0; cx <= x1; ++cx)
            for (std::int64_t cy = y0; cy <= y1; ++cy) {
                // Two cells may share a bucket: read each bucket once.
                const std::uint32_t b = bucket(cx, cy);
                if (std::find(seen, seen + n_seen, b) != seen + n_seen) continue;
                seen[n_seen++] = b;
                for (std::uint32_t t = start_[b]; t < start_[b + 1]; ++t)
                    if (geom::dist(ends_[items_[t]].p, p) <= TOL_JOIN) f(items_[t]);
            }
    }

    // Calls f(a, b) once for every pair of added ends within TOL_JOIN of
    // each other, the whole table at once: the ends sorted by cell, then one
    // sweep looking at the rest of the own column and at the next column only.
    template <class F>
    void pairs(F&& f) {
        sorted_.clear();
        for (std::size_t k = 0; k < ends_.size(); ++k)
            if (std::isfinite(ends_[k].p.x) && std::isfinite(ends_[k].p.y))
                sorted_.push_back({cell(ends_[k].p.x), cell(ends_[k].p.y), static_cast<std::uint32_t>(k)});
        std::sort(sorted_.begin(), sorted_.end());
        const std::size_t n = sorted_.size();
        std::size_t next = 0;  // first cell of the next column at or above cy - 1
        for (std::size_t i = 0; i < n; ++i) {
            const Cell& c = sorted_[i];
            const Pt p = ends_[c.k].p;
            for (std::size_t j = i + 1; j < n && sorted_[j].cx == c.cx && sorted_[j].cy <= c.cy + 1; ++j)
                if (geom::dist(ends_[sorted_[j].k].p, p) <= TOL_JOIN) f(c.k, sorted_[j].k);
            const Cell lo{c.cx + 1, c.cy - 1, 0};
            while (next < n && sorted_[next] < lo) ++next;
            for (std::size_t j = next; j < n && sorted_[j].cx == c.cx + 1 && sorted_[j].cy <= c.cy + 1; ++j)
                if (geom::dist(ends_[sorted_[j].k].p, p) <= TOL_JOIN) f(c.k, sorted_[j].k);
        }
    }

private:
    static std::int64_t cell(double v) {
        // Far-away coordinates share the outermost cells instead of overflowing.
        return static_cast<std::int64_t>(std::clamp(std::floor(v / CELL), -4e18, 4e18));
    }
    std::uint32_t bucket(std::int64_t cx, std::int64_t cy) const {
        std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull +
                          static_cast<std::uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        return static_cast<std::uint32_t>(h & mask_);
    }

    std::vector<End> ends_;
    std::vector<std::uint32_t> first_{0};
    std::size_t mask_ = 0;
    std::vector<std::uint32_t> start_;  // bucket b holds items_[start_[b] .. start_[b + 1])
    std::vector<std::uint32_t> items_;
    struct Cell {
        std::int64_t cx;
        std::int64_t cy;
        std::uint32_t k;
        friend bool operator<(const Cell& a, const Cell& b) {
            return a.cx != b.cx ? a.cx < b.cx : a.cy != b.cy ? a.cy < b.cy : a.k < b.k;
        }
    };
    std::vector<Cell> sorted_;  // the ends by cell, for `pairs`
};

// The contour entities of a drawing in drawing order (`_geo`) and their end
// points as they were before any change. A contour is found when asked for,
// by a walk from one of its entities over the ends that join, so a drive
// groups only the contours it looks at instead of the whole drawing.
// Its arrays are the thread's and kept between drives: on a large drawing
// the first touch of freshly allocated arrays (page faults) cost more than
// the work itself. So there is one object per thread at a time.
class Contours {
    struct Work {
        EndCells cells;
        std::vector<Entity*> geo;
        std::vector<Entity*> dims;
        std::vector<std::uint32_t> label;    // contour of each entity, NONE while not found
        std::vector<std::uint32_t> members;  // the found contours one after another
        std::vector<std::size_t> start;      // contour c: members[start[c] .. start[c + 1])
        bool busy = false;
    };
    // Holds the thread's arrays for one object (released also when the
    // constructor throws).
    class Claim {
    public:
        Claim() : w_(work()) {
            if (w_.busy) throw std::logic_error("drive: contours built twice at once");
            w_.busy = true;
        }
        ~Claim() { w_.busy = false; }
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
        Work& work_arrays() const { return w_; }

    private:
        static Work& work() {
            thread_local Work w;
            return w;
        }
        Work& w_;
    };

public:
    static constexpr std::uint32_t NONE = EndCells::NONE;

    explicit Contours(Document& doc)
        : w_(claim_.work_arrays()),
          cells_(w_.cells),
          geo(w_.geo),
          dims(w_.dims),
          label_(w_.label),
          members_(w_.members),
          start_(w_.start) {
        cells_.clear();
        geo.clear();
        dims.clear();
        geo.reserve(doc.entities.size());
        cells_.reserve(doc.entities.size());
        for (const EntityPtr& e : doc.entities) {
            const Kind k = e->kind();
            if (k == Kind::Dimension) dims.push_back(e.get());
            if (!edits::is_contour_kind(k)) continue;
            cells_.add(edits::endpoints(*e));
            geo.push_back(e.get());
        }
        cells_.finish();
        label_.assign(geo.size(), NONE);
        members_.clear();
        start_.assign(1, 0);
    }
    Contours(const Contours&) = delete;
    Contours& operator=(const Contours&) = delete;

private:
    Claim claim_;
    Work& w_;
    EndCells& cells_;

public:
    std::vector<Entity*>& geo;
    std::vector<Entity*>& dims;  // the dimensions, in drawing order

    // The index of a contour entity in geo.
    std::optional<std::size_t> index_of(const Entity* e) const {
        for (std::size_t i = 0; i < geo.size(); ++i)
            if (geo[i] == e) return i;
        return std::nullopt;
    }

    // The contour of geo[i]: its label, the same for every entity joined to it.
    std::uint32_t contour(std::size_t i) {
        if (label_[i] != NONE) return label_[i];
        const auto c = static_cast<std::uint32_t>(start_.size() - 1);
        const std::size_t from = members_.size();
        label_[i] = c;
        members_.push_back(static_cast<std::uint32_t>(i));
        const auto& ends = cells_.ends();
        for (std::size_t h = from; h < members_.size(); ++h) {
            const std::uint32_t x = members_[h];
            for (std::uint32_t k = cells_.first(x); k < cells_.first(x + 1); ++k)
                cells_.near(ends[k].p, [&](std::uint32_t q) {
                    const std::uint32_t y = ends[q].ent;
                    if (label_[y] != NONE) return;
                    label_[y] = c;
                    members_.push_back(y);
                });
        }
        std::sort(members_.begin() + static_cast<std::ptrdiff_t>(from), members_.end());
        start_.push_back(members_.size());
        return c;
    }

    // The entities of contour c (indices into geo), in drawing order.
    std::span<const std::uint32_t> members(std::uint32_t c) const {
        return {members_.data() + start_[c], start_[c + 1] - start_[c]};
    }

    // True when a joint of end points that held before the change came apart
    // at one of the changed entities (indices into geo, each once).
    bool torn(const std::vector<std::uint32_t>& changed) const {
        std::unordered_map<std::uint32_t, Ends> now;
        now.reserve(changed.size());
        for (std::uint32_t i : changed) now.emplace(i, edits::endpoints(*geo[i]));
        const auto& ends = cells_.ends();
        auto current = [&](std::uint32_t k) {
            auto it = now.find(ends[k].ent);
            const std::size_t j = k - cells_.first(ends[k].ent);
            if (it == now.end() || j >= it->second.n) return ends[k].p;
            return it->second.p[j];
        };
        for (std::uint32_t i : changed)
            for (std::uint32_t k = cells_.first(i); k < cells_.first(i + 1); ++k) {
                if (ends[k].bucket == NONE) continue;
                const Pt here = current(k);
                bool apart = false;
                cells_.near(ends[k].p, [&](std::uint32_t q) {
                    if (q != k && !(geom::dist(here, current(q)) <= TOL_JOIN)) apart = true;
                });
                if (apart) return true;
            }
        return false;
    }

private:
    std::vector<std::uint32_t>& label_;
    std::vector<std::uint32_t>& members_;
    std::vector<std::size_t>& start_;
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

// The box of a contour: the union of its members' boxes, in drawing order.
Box _comp_bbox(const Contours& c, std::uint32_t comp) {
    const auto m = c.members(comp);
    Box box = c.geo[m[0]]->bbox();
    for (std::size_t k = 1; k < m.size(); ++k) box = *geom::bbox_union(box, c.geo[m[k]]->bbox());
    return box;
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
    // `dims`: the drawing's dimensions in drawing order.
    void follow(const std::vector<Entity*>& dims) {
        std::unordered_set<int> moved;
        for (const Entity* e : objects_)
            if (e->kind() != Kind::Dimension) moved.insert(e->id);
        for (int id : follower_ids_) moved.insert(id);
        const EntityLookup lookup = [this](int id) -> const Entity* { return doc_.entities.get(id); };
        for (Entity* e : dims) {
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

// Both steps leave in `c` the contours they built (for the dimensions of the
// drawing), or nothing.
std::optional<DriveResult> drive_radial(Document& doc, Dimension& dim, double value, Session& s,
                                        std::optional<Contours>& c) {
    const Binding* b = dim.assoc.find("circle");
    if (!b) return s.refuse(MSG_NO_CIRCLE_BINDING);
    Entity* e = b->target ? nullptr : doc.entities.get(b->id);
    if (!e) return s.refuse(MSG_CIRCLE_GONE);
    const double r = dim.kind == DimKind::Diameter ? value / 2.0 : value;
    // The ends before the change, to see whether re-radiusing an arc would
    // pull its ends away from its neighbours.
    std::vector<std::uint32_t> changed;
    if (edits::endpoints(*e).n != 0) {
        c.emplace(doc);
        if (const auto i = c->index_of(e)) changed.push_back(static_cast<std::uint32_t>(*i));
    }
    s.touch(*e);
    if (!edits::set_arc_radius(*e, b->ref, r)) return s.refuse(MSG_RADIUS_REFUSED);
    if (c && c->torn(changed)) return s.refuse(MSG_TORN);
    return std::nullopt;
}

std::optional<DriveResult> drive_linear(Document& doc, Dimension& dim, double value, Session& s,
                                        std::optional<Contours>& built) {
    Contours& c = built.emplace(doc);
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

    std::optional<std::uint32_t> comp[2];
    for (int k = 0; k < 2; ++k)
        if (bind[k])
            if (const auto i = c.index_of(doc.entities.get(bind[k]->id))) comp[k] = c.contour(*i);
    // Points bound only to texts, hatches or dimensions have nothing to move.
    if (!comp[0] && !comp[1]) return s.refuse(MSG_UNBOUND);

    // The entities changed (indices into the contour entity list), in drawing order.
    std::vector<std::uint32_t> changed;
    if (comp[0] && comp[1] && *comp[0] == *comp[1]) {
        const auto members = c.members(*comp[0]);
        changed.assign(members.begin(), members.end());
        if (members.size() == 1 && c.geo[members[0]]->kind() == Kind::Circle) {
            auto& circle = static_cast<Circle&>(*c.geo[members[0]]);
            s.touch(circle);
            circle.radius *= value / std::fabs(ext);
            circle.invalidate();
        } else {
            const double tm = (dimstyle::dot(dim.p1, u) + dimstyle::dot(dim.p2, u)) / 2.0;
            auto side = [&](Pt p) { return (dimstyle::dot(p, u) - tm) * sg > 1e-9; };
            for (std::uint32_t i : members) {
                s.touch(*c.geo[i]);
                edits::stretch_entity(*c.geo[i], side, delta * u.x, delta * u.y);
            }
        }
    } else {
        std::uint32_t moving = 0;
        std::optional<std::uint32_t> fixed;
        double factor = 1.0;
        if (!comp[1]) {
            moving = *comp[0];
            factor = -1.0;
        } else if (comp[0] && edits::box_inside(_comp_bbox(c, *comp[0]), _comp_bbox(c, *comp[1])) &&
                   !edits::box_inside(_comp_bbox(c, *comp[1]), _comp_bbox(c, *comp[0]))) {
            moving = *comp[0];
            fixed = comp[1];
            factor = -1.0;
        } else {
            moving = *comp[1];
            fixed = comp[0];
        }
        const Box mbox = _comp_bbox(c, moving);
        const auto mm = c.members(moving);
        changed.assign(mm.begin(), mm.end());
        // Every other contour whose box lies inside the moving one's moves
        // along. Such a contour has a member whose own box lies inside too
        // (or one whose box is not finite, which a union may hide), so only
        // the contours of those members are looked at.
        constexpr double g = 1e-9;
        std::vector<char> decided;
        for (std::size_t i = 0; i < c.geo.size(); ++i) {
            const Box b = c.geo[i]->bbox();
            const bool finite =
                std::isfinite(b.xmin) && std::isfinite(b.ymin) && std::isfinite(b.xmax) && std::isfinite(b.ymax);
            if (finite && !(b.xmin >= mbox.xmin - g && b.ymin >= mbox.ymin - g && b.xmax <= mbox.xmax + g &&
                            b.ymax <= mbox.ymax + g))
                continue;
            const std::uint32_t r = c.contour(i);
            if (r >= decided.size()) decided.resize(r + 1, 0);
            if (decided[r]) continue;
            decided[r] = 1;
            if (r != moving && (!fixed || r != *fixed) && edits::box_inside(_comp_bbox(c, r), mbox)) {
                const auto m = c.members(r);
                changed.insert(changed.end(), m.begin(), m.end());
            }
        }
        std::sort(changed.begin(), changed.end());
        const double dx = factor * delta * u.x, dy = factor * delta * u.y;
        for (std::uint32_t i : changed) {
            s.touch(*c.geo[i]);
            c.geo[i]->translate(dx, dy);
        }
    }
    if (c.torn(changed)) return s.refuse(MSG_TORN);
    return std::nullopt;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

std::optional<double> parse_value(DimKind kind, std::string_view text) {
    std::string s;
    for (char ch : dimstyle::trim(text))
        if (ch != ' ') s += ch;
    if (s.empty() || s.front() == '=') return std::nullopt;
    std::string_view v = s;
    bool dropped = false;
    for (std::string_view sign : {"Ø", "ø", "Ᵽ", "⌀"})
        if (starts_with(v, sign)) {
            v.remove_prefix(sign.size());
            dropped = true;
            break;
        }
    if (!dropped && !v.empty()) {
        if ((kind == DimKind::Diameter && (v.front() == 'D' || v.front() == 'd')) ||
            (kind == DimKind::Radius && (v.front() == 'R' || v.front() == 'r')))
            v.remove_prefix(1);
    }
    constexpr std::string_view deg = "°";
    while (v.size() >= deg.size() && v.substr(v.size() - deg.size()) == deg) v.remove_suffix(deg.size());
    std::string n(v);
    std::replace(n.begin(), n.end(), ',', '.');
    const auto value = num::parse_finite(n);
    if (!value || *value <= 0.0) return std::nullopt;
    return value;
}

std::unordered_map<int, int> components(const Document& doc) {
    // Every contour of the drawing: a union-find over all pairs of ends, which
    // a sweep over the ends sorted by cell finds in order (a drive instead
    // walks from the few entities it looks at).
    EndCells cells;
    cells.reserve(doc.entities.size());
    std::vector<const Entity*> geo;
    geo.reserve(doc.entities.size());
    for (const EntityMap::ConstRef e : doc.entities)
        if (edits::is_contour_kind(e->kind())) {
            cells.add(edits::endpoints(*e));
            geo.push_back(e.get());
        }
    std::vector<std::size_t> parent(geo.size());
    for (std::size_t i = 0; i < geo.size(); ++i) parent[i] = i;
    auto root = [&](std::size_t x) {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];  // path halving
            x = parent[x];
        }
        return x;
    };
    const auto& ends = cells.ends();
    cells.pairs([&](std::uint32_t u, std::uint32_t v) {
        const std::size_t a = root(ends[u].ent), b = root(ends[v].ent);
        if (a != b) parent[a] = b;
    });
    std::unordered_map<int, int> out;
    out.reserve(geo.size());
    for (std::size_t i = 0; i < geo.size(); ++i) out.emplace(geo[i]->id, geo[root(i)]->id);
    return out;
}

DriveResult drive(Document& doc, Dimension& dim, double value) {
    if (!(value > 0.0)) return {false, std::string(MSG_NOT_POSITIVE), {}, {}};
    // No geometry can be made to measure an infinite value.
    if (!std::isfinite(value)) return {false, std::string(MSG_NOT_EXACT), {}, {}};
    if (std::fabs(dim.measurement() - value) < TOL_OK) return {true, std::string(MSG_ALREADY), {}, {}};

    Session s(doc, dim);
    std::optional<Contours> c;
    std::optional<DriveResult> refused;
    switch (dim.kind) {
        case DimKind::Diameter:
        case DimKind::Radius: refused = drive_radial(doc, dim, value, s, c); break;
        case DimKind::Linear:
        case DimKind::Aligned: refused = drive_linear(doc, dim, value, s, c); break;
        case DimKind::Angular:
        case DimKind::Leader: return s.refuse(MSG_ANGULAR);
    }
    if (refused) return std::move(*refused);

    if (c) {
        s.follow(c->dims);
    } else {
        std::vector<Entity*> dims;
        for (const EntityPtr& e : doc.entities)
            if (e->kind() == Kind::Dimension) dims.push_back(e.get());
        s.follow(dims);
    }
    if (!(std::fabs(dim.measurement() - value) <= TOL_OK)) return s.refuse(MSG_NOT_EXACT);
    const std::string_view shown = dim.text.empty() ? std::string_view("<>") : std::string_view(dim.text);
    if (shown.find("<>") == std::string_view::npos) {
        dim.text = "<>";
        dim.invalidate();
    }
    return s.succeed();
}

}  // namespace vm::drive
