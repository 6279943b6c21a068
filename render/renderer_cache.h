// The renderer's per-entity cache: one entry per entity object, found by the
// entity's address. Not part of the interface.
//
// Entries live in one dense vector in the order they were made, which is the
// drawing order of the first paint; an open-addressing index maps addresses to
// entries. A paint visits the entities in the same order again, so the entry
// after the last one found is tried first and most lookups touch no index at
// all. Entries are only dropped all at once (clear), as the renderer's prune
// does; an entry of a deleted entity whose address is reused is caught by the
// owner's identity check of the paths list, which the entry keeps alive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vm::render_detail {

template <class Entry>
class EntityCache {
public:
    // The entry of a key, made empty (value-initialised) when there is none.
    // The reference is valid until the next call that adds an entry.
    Entry& at(const void* key) {
        if (hint_ < items_.size() && items_[hint_].first == key) return items_[hint_++].second;
        if (!table_.empty()) {
            for (std::size_t i = slot_of(key);; i = (i + 1) & (table_.size() - 1)) {
                const Slot& s = table_[i];
                if (s.key == key) {
                    hint_ = s.index + 1;
                    return items_[s.index].second;
                }
                if (!s.key) break;
            }
        }
        if ((items_.size() + 1) * 2 > table_.size()) grow();
        const std::uint32_t index = static_cast<std::uint32_t>(items_.size());
        place(key, index);
        items_.emplace_back(key, Entry{});
        hint_ = items_.size();
        return items_.back().second;
    }

    std::size_t size() const { return items_.size(); }

    void clear() {
        items_.clear();
        table_.clear();
        hint_ = 0;
    }

private:
    struct Slot {
        const void* key = nullptr;
        std::uint32_t index = 0;
    };

    std::size_t slot_of(const void* key) const {
        // Fibonacci hashing of the address; allocations are 16-byte aligned.
        const std::uint64_t h = (reinterpret_cast<std::uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> (64 - bits_));
    }

    void place(const void* key, std::uint32_t index) {
        std::size_t i = slot_of(key);
        while (table_[i].key) i = (i + 1) & (table_.size() - 1);
        table_[i] = {key, index};
    }

    void grow() {
        bits_ = table_.empty() ? 10 : bits_ + 1;
        table_.assign(std::size_t{1} << bits_, Slot{});
        for (std::size_t i = 0; i < items_.size(); ++i) place(items_[i].first, static_cast<std::uint32_t>(i));
    }

    std::vector<std::pair<const void*, Entry>> items_;
    std::vector<Slot> table_;
    unsigned bits_ = 0;
    std::size_t hint_ = 0;
};

}  // namespace vm::render_detail
