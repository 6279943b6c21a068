#include "core/model/spatial_index.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/geom/geom.h"

namespace vm {

namespace {

// At most this many cells at the lowest level (about 25 MB of empty cells)
// and this many along one side.
constexpr std::size_t MAX_CELLS = std::size_t{1} << 20;
constexpr double MAX_SIDE = 4096.0;

// A change set naming this many ids or more, and a quarter of the drawing,
// is read as a build.
constexpr std::size_t BULK_MIN = 2048;

// Boxes that cannot be filed in cells: a non-finite or an inverted one.
bool aside(const Box& b) {
    return !(std::isfinite(b.xmin) && std::isfinite(b.ymin) && std::isfinite(b.xmax) && std::isfinite(b.ymax)) ||
           b.xmin > b.xmax || b.ymin > b.ymax;
}

bool has_nan(const Box& b) { return std::isnan(b.xmin) || std::isnan(b.ymin) || std::isnan(b.xmax) || std::isnan(b.ymax); }

// The middle without overflow: (a + b) / 2 of two huge values is infinite.
double mid(double a, double b) { return a / 2.0 + b / 2.0; }

}  // namespace

SpatialIndex::SpatialIndex(Document& doc) : doc_(doc) {
    sub_ = Subscription(doc, [this](const ChangeSet& cs) { apply(cs); });
}

// --- following the document ------------------------------------------------------

void SpatialIndex::apply(const ChangeSet& cs) {
    if (cs.all) return drop();
    if (stale_) return;  // the build reads the drawing as it will be
    // Taking a box out of its cells and filing it again costs several times
    // what filing it in a build does; a set naming a quarter of the drawing
    // or more is read as a build (boxes worked out on every processor, the
    // grid laid out once for where the drawing is now).
    const std::size_t named = cs.removed.size() + cs.added.size() + cs.modified.size();
    if (named >= BULK_MIN && named * 4 >= by_id_.size()) return rebuild();
    // Memory running out half-way would leave answers missing entities:
    // the index is then given up, and the next question builds it whole.
    try {
        follow(cs);
    } catch (const std::bad_alloc&) {
        drop();
        throw;
    }
}

void SpatialIndex::follow(const ChangeSet& cs) {
    for (int id : cs.removed) erase(id);
    auto reread = [this](int id) {
        if (EntityPtr e = doc_.entities.get_ptr(id))
            upsert(e);
        else
            erase(id);
    };
    for (int id : cs.added) reread(id);
    for (int id : cs.modified) reread(id);
    // A dimension's drawing follows the style and the scale; boxes follow
    // nothing a layer holds, so `layers` (and `underlays`) need nothing here.
    if (cs.style)
        for (const EntityPtr& e : doc_.entities)
            if (e->kind() == Kind::Dimension) upsert(e);
    maybe_replan();
}

void SpatialIndex::drop() {
    items_.clear();
    free_.clear();
    by_id_.clear();
    levels_.clear();
    loose_.clear();
    stale_ = true;
    walked_ = false;
}

void SpatialIndex::ensure() const {
    // The index itself is never a const object (it follows a document it
    // may change); only its questions are const.
    if (stale_) const_cast<SpatialIndex*>(this)->rebuild();
}

void SpatialIndex::rebuild() {
    drop();
    try {
        build();
    } catch (const std::bad_alloc&) {  // half an index would answer without some entities
        drop();
        throw;
    }
    stale_ = false;
}

void SpatialIndex::build() {
    items_.reserve(doc_.entities.size());
    by_id_.reserve(doc_.entities.size());
    doc_.prime_boxes(Entity::Prime::WithTexts);
    for (const EntityPtr& e : doc_.entities) {
        Item it;
        it.box = e->bbox();
        it.e = e;
        by_id_[e->id] = static_cast<std::uint32_t>(items_.size());
        items_.push_back(std::move(it));
    }
    plan();
}

void SpatialIndex::upsert(const EntityPtr& e) {
    const Box box = e->bbox();
    std::uint32_t i = 0;
    if (auto found = by_id_.find(e->id); found != by_id_.end()) {
        i = found->second;
        Item& it = items_[i];
        it.e = e;
        if (!(it.box == box)) {
            unfile(i);
            it.box = box;
            file(i);
        }
    } else {
        if (!free_.empty()) {
            i = free_.back();
            free_.pop_back();
        } else {
            i = static_cast<std::uint32_t>(items_.size());
            items_.emplace_back();
        }
        items_[i].box = box;
        items_[i].e = e;
        by_id_.emplace(e->id, i);
        file(i);
    }
}

void SpatialIndex::erase(int id) {
    const auto found = by_id_.find(id);
    if (found == by_id_.end()) return;
    const std::uint32_t i = found->second;
    by_id_.erase(found);
    unfile(i);
    items_[i].e.reset();
    free_.push_back(i);
}

// --- the grid ----------------------------------------------------------------------

long SpatialIndex::cell(double v, const Level& lv, bool y) const {
    const double t = (v - (y ? origin_.y : origin_.x)) / lv.size;
    const long n = y ? lv.ny : lv.nx;
    // Clamped while still a double: a box far outside, or a NaN, never
    // becomes an integer out of range.
    if (!(t > 0.0)) return 0;
    return t >= static_cast<double>(n - 1) ? n - 1 : static_cast<long>(t);
}

void SpatialIndex::plan() {
    std::vector<double> xs, ys;
    xs.reserve(items_.size());
    ys.reserve(items_.size());
    for (const Item& it : items_)
        if (it.e && !aside(it.box)) {
            xs.push_back(mid(it.box.xmin, it.box.xmax));
            ys.push_back(mid(it.box.ymin, it.box.ymax));
        }
    const std::size_t n = xs.size();
    origin_ = {0.0, 0.0};
    double size = 1.0;
    long nx = 1, ny = 1;
    if (n > 0) {
        // The extent of the middle 99.8 % of the centres: a few strays far
        // away (common in files) do not stretch the grid; they are filed in
        // border cells.
        const std::size_t k = n >= 1000 ? n / 1000 : 0;
        auto nth = [k, n](std::vector<double>& v, bool high) {
            const auto at = v.begin() + static_cast<std::ptrdiff_t>(high ? n - 1 - k : k);
            std::nth_element(v.begin(), at, v.end());
            return *at;
        };
        const double x0 = nth(xs, false), x1 = nth(xs, true), y0 = nth(ys, false), y1 = nth(ys, true);
        origin_ = {x0, y0};
        const double w = x1 - x0, h = y1 - y0;
        if (std::isfinite(w) && std::isfinite(h)) {
            const double target = static_cast<double>(std::min(n, MAX_CELLS));
            // About one centre per cell; sqrt(w) * sqrt(h) cannot overflow.
            size = std::sqrt(w) * std::sqrt(h) / std::sqrt(target);
            size = std::max({size, w / MAX_SIDE, h / MAX_SIDE});
            if (!(size > 0.0)) size = 1.0;  // every centre in one point
            for (;;) {
                nx = static_cast<long>(std::min(MAX_SIDE, std::floor(w / size) + 1.0));
                ny = static_cast<long>(std::min(MAX_SIDE, std::floor(h / size) + 1.0));
                if (static_cast<std::size_t>(nx * ny) <= MAX_CELLS) break;
                size *= 1.25;
            }
        }
    }
    extent_x_ = origin_.x + static_cast<double>(nx) * size;
    extent_y_ = origin_.y + static_cast<double>(ny) * size;

    levels_.clear();
    for (;;) {
        Level lv;
        lv.nx = nx;
        lv.ny = ny;
        lv.size = size;
        lv.cells.resize(static_cast<std::size_t>(nx * ny));
        levels_.push_back(std::move(lv));
        if (nx == 1 && ny == 1) break;
        nx = (nx + 1) / 2;
        ny = (ny + 1) / 2;
        size *= 2.0;
    }
    loose_.clear();
    outside_ = 0;
    planned_for_ = by_id_.size();
    for (std::uint32_t i = 0; i < items_.size(); ++i) {
        items_[i].filed = false;
        if (items_[i].e) file(i);
    }
}

void SpatialIndex::file(std::uint32_t i) {
    Item& it = items_[i];
    it.filed = true;
    const Box& b = it.box;
    if (aside(b)) {
        it.level = LOOSE;
        it.at[0] = static_cast<std::uint32_t>(loose_.size());
        loose_.push_back(i);
        it.outside = false;
        return;
    }
    const double cx = mid(b.xmin, b.xmax), cy = mid(b.ymin, b.ymax);
    it.outside = cx < origin_.x || cy < origin_.y || cx > extent_x_ || cy > extent_y_;
    if (it.outside) ++outside_;
    // The lowest level where the box spans at most 2 x 2 cells; the top
    // level has one cell, so the search ends.
    for (std::size_t l = 0; l < levels_.size(); ++l) {
        Level& lv = levels_[l];
        const long x0 = cell(b.xmin, lv, false), x1 = cell(b.xmax, lv, false);
        const long y0 = cell(b.ymin, lv, true), y1 = cell(b.ymax, lv, true);
        if (x1 - x0 > 1 || y1 - y0 > 1) continue;
        it.level = static_cast<std::uint8_t>(l);
        it.x0 = static_cast<std::int32_t>(x0);
        it.y0 = static_cast<std::int32_t>(y0);
        it.x1 = static_cast<std::int32_t>(x1);
        it.y1 = static_cast<std::int32_t>(y1);
        for (long y = y0; y <= y1; ++y)
            for (long x = x0; x <= x1; ++x) {
                std::vector<std::uint32_t>& c = lv.cells[static_cast<std::size_t>(y * lv.nx + x)];
                it.at[(x - x0) + 2 * (y - y0)] = static_cast<std::uint32_t>(c.size());
                c.push_back(i);
            }
        ++lv.count;
        return;
    }
}

void SpatialIndex::unfile(std::uint32_t i) {
    Item& it = items_[i];
    if (!it.filed) return;
    it.filed = false;
    if (it.level == LOOSE) {
        const std::uint32_t pos = it.at[0];
        const std::uint32_t last = loose_.back();
        loose_[pos] = last;
        items_[last].at[0] = pos;
        loose_.pop_back();
        return;
    }
    if (it.outside) --outside_;
    Level& lv = levels_[it.level];
    for (long y = it.y0; y <= it.y1; ++y)
        for (long x = it.x0; x <= it.x1; ++x) {
            std::vector<std::uint32_t>& c = lv.cells[static_cast<std::size_t>(y * lv.nx + x)];
            const std::uint32_t pos = it.at[(x - it.x0) + 2 * (y - it.y0)];
            const std::uint32_t last = c.back();
            c[pos] = last;
            Item& moved = items_[last];
            moved.at[(x - moved.x0) + 2 * (y - moved.y0)] = pos;
            c.pop_back();
        }
    --lv.count;
}

void SpatialIndex::maybe_replan() {
    const std::size_t n = by_id_.size();
    const bool grown = n > 2 * planned_for_ + 256;
    const bool shrunk = planned_for_ > 4096 && n * 4 < planned_for_;
    // Each of these was filed since the last layout, so laying out again
    // costs O(1) per change in the long run.
    const bool strays = outside_ > 256 + n / 8;
    if (grown || shrunk || strays) plan();
}

// --- questions -------------------------------------------------------------------------

template <class F>
void SpatialIndex::visit(const Box& q, F&& f) const {
    if (has_nan(q)) {
        // Every box meets such a question under bbox_intersects.
        for (std::uint32_t i = 0; i < items_.size(); ++i)
            if (items_[i].e && geom::bbox_intersects(items_[i].box, q)) f(i);
        return;
    }
    for (const Level& lv : levels_) {
        if (lv.count == 0) continue;
        long x0 = cell(q.xmin, lv, false), x1 = cell(q.xmax, lv, false);
        long y0 = cell(q.ymin, lv, true), y1 = cell(q.ymax, lv, true);
        // An inverted question still meets boxes that span it.
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
        for (long y = y0; y <= y1; ++y)
            for (long x = x0; x <= x1; ++x)
                for (std::uint32_t i : lv.cells[static_cast<std::size_t>(y * lv.nx + x)]) {
                    const Item& it = items_[i];
                    // A box of several cells answers in the first cell it
                    // shares with the question only.
                    if (std::max<long>(it.x0, x0) != x || std::max<long>(it.y0, y0) != y) continue;
                    if (geom::bbox_intersects(it.box, q)) f(i);
                }
    }
    for (std::uint32_t i : loose_)
        if (geom::bbox_intersects(items_[i].box, q)) f(i);
}

void SpatialIndex::query(const Box& q, std::vector<const Entity*>& out) const {
    ensure();
    out.clear();
    visit(q, [&](std::uint32_t i) { out.push_back(items_[i].e.get()); });
}

void SpatialIndex::query_ordered(const Box& q, std::vector<const Entity*>& out) const {
    out.clear();
    if (stale_ && !walked_) {
        walked_ = true;
        const Document& d = doc_;
        d.prime_boxes(Entity::Prime::WithTexts);
        for (const EntityMap::ConstRef e : d.entities)
            if (geom::bbox_intersects(e->bbox(), q)) out.push_back(e.get());
        return;
    }
    ensure();
    std::vector<std::uint32_t>& hits = order_.hits;
    hits.clear();
    int low = 0;
    visit(q, [&](std::uint32_t i) {
        low = hits.empty() ? items_[i].e->id : std::min(low, items_[i].e->id);
        hits.push_back(i);
    });
    // The drawing's order is the order of ids. Keys beside the items (ids
    // from the lowest hit's), sorted by their digits (11 bits a pass, as
    // many passes as the largest key needs): a view of 10 000 entities sorts
    // in a fraction of a comparison sort's time; a few hits are simply
    // compared.
    std::vector<std::pair<std::uint64_t, std::uint32_t>>& keyed = order_.keyed;
    std::vector<std::pair<std::uint64_t, std::uint32_t>>& other = order_.other;
    keyed.clear();
    keyed.reserve(hits.size());
    std::uint64_t top = 0;
    for (std::uint32_t i : hits) {
        const auto key = static_cast<std::uint64_t>(static_cast<std::int64_t>(items_[i].e->id) - low);
        keyed.emplace_back(key, i);
        top = std::max(top, key);
    }
    if (keyed.size() < 512) std::sort(keyed.begin(), keyed.end());
    other.resize(keyed.size());
    for (unsigned shift = 0; keyed.size() >= 512 && shift < 64 && (top >> shift) != 0; shift += 11) {
        std::uint32_t count[2049] = {};
        for (const auto& k : keyed) ++count[((k.first >> shift) & 2047) + 1];
        for (std::size_t d = 1; d < 2049; ++d) count[d] += count[d - 1];
        for (const auto& k : keyed) other[count[(k.first >> shift) & 2047]++] = k;
        keyed.swap(other);
    }
    out.reserve(keyed.size());
    for (const auto& [key, i] : keyed) out.push_back(items_[i].e.get());
}

}  // namespace vm
