// The renderer's per-entity cache: one entry per entity object, found by the
// entity's address. Not part of the interface.
//
// Entries live in one dense vector in the order they were made, which is the
// drawing order of the first paint; an open-addressing index maps addresses to
// entries. A paint visits the entities in the same order again, so the entry
// after the last one found is tried first and most lookups touch no index at
// all. Each entry remembers the id of the drawing entity it was made for (a
// dimension's label texts belong to the dimension), so that the entries of
// removed and changed entities can be forgotten when a change set names them:
// a forgotten entry gives up what it holds and stays as an empty slot that
// its address may fill again; the slots are compacted away once they are as
// many as the live entries. The owner's identity check of the paths list,
// which the entry keeps alive, stays the safety net for an entity whose
// address is reused without a change set in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace vm::render_detail {

template <class Entry>
class EntityCache {
public:
    // The entry of a key, made empty (value-initialised) when there is none,
    // for the drawing entity of id `owner`. The reference is valid until the
    // next call that adds an entry or forgets some.
    Entry& at(const void* key, int owner) {
        if (hint_ < items_.size() && items_[hint_].first == key) return own(hint_++, owner);
        if (!table_.empty()) {
            for (std::size_t i = slot_of(key);; i = (i + 1) & (table_.size() - 1)) {
                const Slot& s = table_[i];
                if (s.key == key) {
                    hint_ = s.index + 1;
                    return own(s.index, owner);
                }
                if (!s.key) break;
            }
        }
        if ((items_.size() + 1) * 2 > table_.size()) grow();
        const std::uint32_t index = static_cast<std::uint32_t>(items_.size());
        place(key, index);
        items_.emplace_back(key, Entry{});
        owners_.push_back(owner);
        hint_ = items_.size();
        return items_.back().second;
    }

    // The entry of a key (a forgotten one is empty), or none; changes
    // nothing, so several threads may look at once while no one writes.
    const Entry* find(const void* key) const {
        if (table_.empty()) return nullptr;
        for (std::size_t i = slot_of(key);; i = (i + 1) & (table_.size() - 1)) {
            const Slot& s = table_[i];
            if (s.key == key) return &items_[s.index].second;
            if (!s.key) return nullptr;
        }
    }

    // Room for `more` entries beyond those held, made at once: a cache about
    // to take a million entries grows in one step, instead of through every
    // doubling, each of which holds the old arrays and the new together.
    void reserve(std::size_t more) {
        const std::size_t want = items_.size() + more;
        items_.reserve(want);
        owners_.reserve(want);
        unsigned bits = table_.empty() ? 10 : bits_;
        while ((std::size_t{1} << bits) < want * 2) ++bits;
        if (table_.empty() || bits != bits_) rehash(bits);
    }

    // Live entries (forgotten ones not counted).
    std::size_t size() const { return items_.size() - forgotten_; }

    // Calls f(const Entry&) for every entry (a forgotten one is empty).
    template <class F>
    void each(F&& f) const {
        for (const auto& item : items_) f(item.second);
    }

    // Forgets the entries whose owner satisfies `drop(owner)`.
    template <class Pred>
    void forget(Pred&& drop) {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (owners_[i] == GONE || !drop(owners_[i])) continue;
            items_[i].second = Entry{};
            owners_[i] = GONE;
            ++forgotten_;
        }
        if (forgotten_ > 64 && forgotten_ * 2 > items_.size()) compact();
    }

    void clear() {
        items_.clear();
        owners_.clear();
        table_.clear();
        hint_ = 0;
        forgotten_ = 0;
    }

private:
    struct Slot {
        const void* key = nullptr;
        std::uint32_t index = 0;
    };

    // Owner of a forgotten entry (no drawing entity has this id).
    static constexpr int GONE = std::numeric_limits<int>::min();

    Entry& own(std::size_t index, int owner) {
        if (owners_[index] == GONE) --forgotten_;
        owners_[index] = owner;
        return items_[index].second;
    }

    void compact() {
        std::size_t n = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (owners_[i] == GONE) continue;
            if (n != i) {
                items_[n] = std::move(items_[i]);
                owners_[n] = owners_[i];
            }
            ++n;
        }
        items_.resize(n);
        owners_.resize(n);
        forgotten_ = 0;
        hint_ = 0;
        table_.clear();
        if (items_.empty()) return;
        unsigned bits = 10;
        while ((std::size_t{1} << bits) < items_.size() * 2) ++bits;
        rehash(bits);
    }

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

    void grow() { rehash(table_.empty() ? 10 : bits_ + 1); }

    void rehash(unsigned bits) {
        bits_ = bits;
        table_.assign(std::size_t{1} << bits_, Slot{});
        for (std::size_t i = 0; i < items_.size(); ++i) place(items_[i].first, static_cast<std::uint32_t>(i));
    }

    std::vector<std::pair<const void*, Entry>> items_;
    std::vector<int> owners_;  // beside the entries: a scan for owners stays in few cache lines
    std::vector<Slot> table_;
    unsigned bits_ = 0;
    std::size_t hint_ = 0;
    std::size_t forgotten_ = 0;
};

}  // namespace vm::render_detail
