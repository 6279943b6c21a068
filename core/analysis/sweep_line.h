// Two tools of the sweeps over a ring's segments (core/analysis/ring_clearance):
// - `order_by` and `sort_values`: keys sorted by their 16-bit digits
//   (`geom::sort_by_digits`);
// - `SweepLine`: the segments crossing a sweep line in their order along
//   it, kept as a list of short sorted blocks (a step to a neighbour reads
//   the next slot of an array, not a tree node anywhere in memory).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/geom/radix_sort.h"

namespace vm::analysis::sweep {

// The numbers 0 .. n - 1 ordered by (major(i), minor(i), i) (finite keys):
// stable sorts by 16-bit digits of the keys' order-keeping integer forms,
// the minor key first; digits that all keys share are passed over.
inline std::uint64_t ordered_bits(double d) {
    const auto b = std::bit_cast<std::uint64_t>(d + 0.0);  // -0 as 0
    return b >> 63 ? ~b : b | (std::uint64_t{1} << 63);
}

template <class Major, class Minor>
void order_by(std::size_t n, Major&& major, Minor&& minor, std::vector<std::uint32_t>& out) {
    thread_local std::vector<std::pair<std::uint64_t, std::uint32_t>> a, b;
    thread_local std::vector<std::uint32_t> count;
    a.resize(n);
    b.resize(n);
    auto by_digits = [&] { geom::sort_by_digits(a, b, count, [](const auto& e) { return e.first; }); };
    for (std::size_t i = 0; i < n; ++i) a[i] = {ordered_bits(minor(i)), static_cast<std::uint32_t>(i)};
    by_digits();
    for (auto& e : a) e.first = ordered_bits(major(e.second));
    by_digits();
    out.resize(n);
    for (std::size_t k = 0; k < n; ++k) out[k] = a[k].second;
}

// Finite values in ascending order, by the same digits.
inline void sort_values(std::vector<double>& v) {
    thread_local std::vector<std::uint64_t> a, b;
    thread_local std::vector<std::uint32_t> count;
    a.resize(v.size());
    b.resize(v.size());
    for (std::size_t k = 0; k < v.size(); ++k) a[k] = ordered_bits(v[k]);
    geom::sort_by_digits(a, b, count, [](std::uint64_t e) { return e; });
    for (std::size_t k = 0; k < v.size(); ++k) {
        const std::uint64_t e = a[k] >> 63 ? a[k] & ~(std::uint64_t{1} << 63) : ~a[k];
        v[k] = std::bit_cast<double>(e);
    }
}

// A segment in the frame of a sweep (x along it), left end first.
struct Item {
    double x0, y0, x1, y1, slope;
};

inline double y_at(const Item& g, double x) {
    if (x <= g.x0) return g.y0;
    if (x >= g.x1) return g.y1;
    return g.y0 + (x - g.x0) * g.slope;
}

// The segments crossing the sweep line, in their order along it: by the
// crossing's y; segments that meet there by the order just before it for
// those ending at the line (they come first), just after it for the
// others; then by number. Valid while no two of them cross.
//
// Kept as a list of blocks, each a short sorted array: a step to a
// neighbour reads the next slot, not the next node of a tree somewhere in
// memory, and a search is a binary search over the blocks' first members.
class SweepLine {
public:
    static constexpr int CAP = 48;
    static constexpr std::uint32_t NONE = ~std::uint32_t{0};
    struct Block {
        int n = 0;
        Block* prev = nullptr;
        Block* next = nullptr;
        std::uint32_t id[CAP];
        Item item[CAP];
    };
    struct Pos {
        Block* b = nullptr;
        int i = 0;
        explicit operator bool() const { return b != nullptr; }
    };

    // The memory of a line, kept from sweep to sweep on a thread.
    struct Where {
        Block* b = nullptr;  // while a member
        int at = 0;          // its place in the block when last known
    };
    struct Memory {
        std::vector<Where> where;
        std::vector<std::unique_ptr<Block>> owned;
    };

    SweepLine(std::size_t segments, const double* x, Memory& mem)
        : x_(x), where_(mem.where), owned_(mem.owned), spare_() {
        where_.assign(segments, Where{});
        for (const auto& b : owned_) spare_.push_back(b.get());
    }
    SweepLine(const SweepLine&) = delete;
    SweepLine& operator=(const SweepLine&) = delete;

    bool has(std::uint32_t id) const { return where_[id].b != nullptr; }
    std::uint32_t id(Pos p) const { return p.b->id[p.i]; }
    const Item& item(Pos p) const { return p.b->item[p.i]; }
    double y(Pos p) const { return y_at(item(p), *x_); }

    static void next(Pos& p) {
        if (++p.i < p.b->n) return;
        p.b = p.b->next;
        p.i = 0;
    }
    static void prev(Pos& p) {
        if (p.i > 0) {
            --p.i;
            return;
        }
        p.b = p.b->prev;
        if (p.b) p.i = p.b->n - 1;
    }

    // Where a member is: its block, and its place there (looked up from the
    // last place known when that has moved).
    Pos find(std::uint32_t id) {
        Where& w = where_[id];
        Block* b = w.b;
        int i = w.at;
        if (i >= b->n || b->id[i] != id) {
            i = 0;
            while (b->id[i] != id) ++i;
            w.at = i;
        }
        return {b, i};
    }

    // The first member whose crossing lies at or above y, or none.
    Pos lower_bound(double y) const {
        std::size_t lo = 0, hi = blocks_.size();  // the first block whose first member is at or above y
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (y_at(blocks_[mid]->item[0], *x_) < y)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == 0) return blocks_.empty() ? Pos{} : Pos{blocks_[0], 0};
        Block* b = blocks_[lo - 1];
        int i = 1;
        while (i < b->n && y_at(b->item[i], *x_) < y) ++i;
        if (i < b->n) return {b, i};
        return b->next ? Pos{b->next, 0} : Pos{};
    }

    // Adds s; right after member `after` when the order puts it there.
    Pos insert(std::uint32_t id, const Item& s, std::uint32_t after) {
        if (after != NONE && has(after)) {
            Pos p = find(after);
            Pos q = p;
            next(q);
            if (less(item(p), this->id(p), s, id) && (!q || less(s, id, item(q), this->id(q))))
                return put(p.b, p.i + 1, id, s);
        }
        if (blocks_.empty()) {
            Block* b = make();
            blocks_.push_back(b);
            return put(b, 0, id, s);
        }
        // The last block whose first member comes before s, then the place in it.
        std::size_t lo = 0, hi = blocks_.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (less(blocks_[mid]->item[0], blocks_[mid]->id[0], s, id))
                lo = mid + 1;
            else
                hi = mid;
        }
        Block* b = blocks_[lo == 0 ? 0 : lo - 1];
        int a = 0, z = b->n;  // the first member after s
        while (a < z) {
            const int mid = (a + z) / 2;
            if (less(b->item[mid], b->id[mid], s, id))
                a = mid + 1;
            else
                z = mid;
        }
        return put(b, a, id, s);
    }

    void erase(Pos p) {
        Block* b = p.b;
        if (b->n == 1) {
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(slot(b)));
            if (b->prev) b->prev->next = b->next;
            if (b->next) b->next->prev = b->prev;
            spare_.push_back(b);
        }
        where_[b->id[p.i]].b = nullptr;
        std::copy(b->id + p.i + 1, b->id + b->n, b->id + p.i);
        std::copy(b->item + p.i + 1, b->item + b->n, b->item + p.i);
        --b->n;
    }

private:
    bool less(const Item& a, std::uint32_t ia, const Item& b, std::uint32_t ib) const {
        const double x = *x_;
        const double ya = y_at(a, x), yb = y_at(b, x);
        if (ya != yb) return ya < yb;
        const bool ea = a.x1 == x, eb = b.x1 == x;
        if (ea != eb) return ea;
        const double ta = (a.y1 - a.y0) * (b.x1 - b.x0), tb = (b.y1 - b.y0) * (a.x1 - a.x0);
        if (ta != tb) return ea ? ta > tb : ta < tb;
        return ia < ib;
    }

    // The place of block b in blocks_ (b holds a member): found by its first
    // member, or by looking at every block when the order does not hold.
    std::size_t slot(const Block* b) const {
        std::size_t lo = 0, hi = blocks_.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (less(blocks_[mid]->item[0], blocks_[mid]->id[0], b->item[0], b->id[0]))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < blocks_.size() && blocks_[lo] == b) return lo;
        return static_cast<std::size_t>(std::find(blocks_.begin(), blocks_.end(), b) - blocks_.begin());
    }

    Block* make() {
        if (!spare_.empty()) {
            Block* b = spare_.back();
            spare_.pop_back();
            b->n = 0;
            b->prev = b->next = nullptr;
            return b;
        }
        owned_.push_back(std::make_unique<Block>());
        return owned_.back().get();
    }

    // s at index i of block b, splitting a full block first.
    Pos put(Block* b, int i, std::uint32_t id, const Item& s) {
        if (b->n == CAP) {
            Block* c = make();
            const int half = CAP / 2;
            c->n = CAP - half;
            std::copy(b->id + half, b->id + CAP, c->id);
            std::copy(b->item + half, b->item + CAP, c->item);
            for (int k = 0; k < c->n; ++k) where_[c->id[k]].b = c;
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(slot(b) + 1), c);
            b->n = half;
            c->prev = b;
            c->next = b->next;
            if (b->next) b->next->prev = c;
            b->next = c;
            if (i > half) {
                b = c;
                i -= half;
            }
        }
        std::copy_backward(b->id + i, b->id + b->n, b->id + b->n + 1);
        std::copy_backward(b->item + i, b->item + b->n, b->item + b->n + 1);
        b->id[i] = id;
        b->item[i] = s;
        ++b->n;
        where_[id] = {b, i};
        return {b, i};
    }

    const double* x_;
    std::vector<Where>& where_;   // per segment
    std::vector<Block*> blocks_;  // in order
    std::vector<std::unique_ptr<Block>>& owned_;
    std::vector<Block*> spare_;
};

}  // namespace vm::analysis::sweep
