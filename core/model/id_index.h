// Entity id -> position, for the drawing's own lookup (core/model/entity_map.h).
//
// One flat table of (id, position) pairs with linear probing: a drawing of
// 400 000 entities keeps its index in 4 MiB instead of the 17 MiB of a node
// per id in std::unordered_map, and a drawing read from a file makes no
// allocation per entity for it. Removal shifts the following entries back
// instead of leaving markers, so a drawing edited for hours keeps its probe
// lengths short.
//
// Ids come in runs (a document numbers what it adds one after the other), so
// eight consecutive ids share one group of eight consecutive slots, and only
// the groups are spread over the table by hashing: a reader filing a drawing
// writes the table a cache line at a time instead of at a random place per
// id, and a lookup of ids in order walks it likewise. Any other pattern
// (sparse, descending, huge or restored ids) still spreads group by group,
// so probe runs stay short (longest_probe() measures them).
//
//   IdIndex ix;
//   ix.insert(7, 0);          // id 7 at position 0
//   ix.find(7);               // -> pointer to 0
//   ix.assign(7, 3);          // moved to position 3
//   ix.erase(7);              // true; find(7) is null now
//
// Any int is a key; positions go up to 2^32 - 2.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vm {

class IdIndex {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The position of an id, or null.
    const std::uint32_t* find(int id) const {
        if (size_ == 0) return nullptr;
        const Entry& e = table_[slot(id)];
        return e.pos == FREE ? nullptr : &e.pos;
    }
    bool contains(int id) const { return find(id) != nullptr; }

    // Files an id (one filed already moves to pos).
    void insert(int id, std::size_t pos) {
        if ((size_ + 1) * 4 > table_.size() * 3) grow(size_ + 1);
        Entry& e = table_[slot(id)];
        if (e.pos == FREE) ++size_;
        e = {id, static_cast<std::uint32_t>(pos)};
    }

    // Moves a filed id to another position (an id not filed stays out).
    void assign(int id, std::size_t pos) {
        if (size_ == 0) return;
        Entry& e = table_[slot(id)];
        if (e.pos != FREE) e.pos = static_cast<std::uint32_t>(pos);
    }

    // Forgets an id; false when it was not filed.
    bool erase(int id) {
        if (size_ == 0) return false;
        std::size_t i = slot(id);
        if (table_[i].pos == FREE) return false;
        // Entries after the gap that probed past it move into it, so every
        // entry stays reachable from its home without markers.
        for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            if (table_[j].pos == FREE) break;
            const std::size_t h = home(table_[j].id);
            // j's entry may fill the gap at i unless its home lies in (i, j].
            const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (stays) continue;
            table_[i] = table_[j];
            i = j;
        }
        table_[i].pos = FREE;
        --size_;
        return true;
    }

    // Room for n ids without growing.
    void reserve(std::size_t n) {
        if (n * 4 > table_.size() * 3) grow(n);
    }

    // The longest distance of a filed id from its home slot: how far the
    // worst lookup walks.
    std::size_t longest_probe() const {
        std::size_t worst = 0;
        for (std::size_t i = 0; i < table_.size(); ++i)
            if (table_[i].pos != FREE) worst = std::max(worst, (i - home(table_[i].id)) & mask_);
        return worst;
    }

    void clear() {
        table_.clear();
        table_.shrink_to_fit();
        mask_ = 0;
        size_ = 0;
    }

private:
    static constexpr std::uint32_t FREE = 0xFFFFFFFFu;
    struct Entry {
        int id = 0;
        std::uint32_t pos = FREE;
    };

    // Fibonacci hashing of the id's group of eight, the id's low three bits
    // its place in the group's slots (tables have at least 16 slots).
    std::size_t home(int id) const {
        const auto u = static_cast<std::uint32_t>(id);
        const auto group =
            static_cast<std::size_t>((static_cast<std::uint64_t>(u >> 3) * 0x9E3779B97F4A7C15ull) >> shift_);
        return ((group & ~std::size_t{7}) | (u & 7u)) & mask_;
    }

    // The slot that holds id, else the free slot that ends its probe (where
    // it would be filed). The table always has a free slot.
    std::size_t slot(int id) const {
        std::size_t i = home(id);
        while (table_[i].pos != FREE && table_[i].id != id) i = (i + 1) & mask_;
        return i;
    }

    // A table for at least n ids at three quarters full at most. The new
    // table is made before anything changes: without memory for it the
    // index stays as it was.
    void grow(std::size_t n) {
        std::size_t cap = std::bit_ceil(std::max<std::size_t>(16, (n * 4 + 2) / 3));
        std::vector<Entry> old(cap, Entry{});
        table_.swap(old);
        mask_ = cap - 1;
        shift_ = 64 - std::countr_zero(cap);
        for (const Entry& e : old)
            if (e.pos != FREE) table_[slot(e.id)] = e;
    }

    std::vector<Entry> table_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t size_ = 0;
};

}  // namespace vm
