// Entities by id in insertion order: the drawing order and the order of
// every iteration over a drawing.
//
// Lookup, append and removal are O(1); removed slots are skipped while
// iterating and compacted away once they make up half of the storage, so a
// drawing of hundreds of thousands of entities stays cheap to edit.
#pragma once

#include <cstddef>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "core/entities.h"

namespace vm {

class EntityMap {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EntityPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const EntityPtr*;
        using reference = const EntityPtr&;

        const_iterator() = default;
        reference operator*() const { return (*slots_)[i_]; }
        pointer operator->() const { return &(*slots_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            skip();
            return *this;
        }
        const_iterator operator++(int) {
            auto t = *this;
            ++*this;
            return t;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }

    private:
        friend class EntityMap;
        const_iterator(const std::vector<EntityPtr>* s, std::size_t i) : slots_(s), i_(i) { skip(); }
        void skip() {
            while (i_ < slots_->size() && !(*slots_)[i_]) ++i_;
        }
        const std::vector<EntityPtr>* slots_ = nullptr;
        std::size_t i_ = 0;
    };

    const_iterator begin() const { return {&slots_, 0}; }
    const_iterator end() const { return {&slots_, slots_.size()}; }
    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }

    bool contains(int id) const { return index_.count(id) != 0; }
    // The entity of an id, or null.
    Entity* get(int id) const {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : slots_[it->second].get();
    }
    EntityPtr get_ptr(int id) const {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : slots_[it->second];
    }

    // Stores e under its id at the end of the order (replacing an entity of
    // the same id in place).
    void put(const EntityPtr& e) {
        auto it = index_.find(e->id);
        if (it != index_.end()) {
            slots_[it->second] = e;
            return;
        }
        index_.emplace(e->id, slots_.size());
        slots_.push_back(e);
    }

    // Takes the entity of an id out; null when there is none.
    EntityPtr take(int id) {
        auto it = index_.find(id);
        if (it == index_.end()) return nullptr;
        EntityPtr e = std::move(slots_[it->second]);
        index_.erase(it);
        if (++holes_ > 64 && holes_ * 2 > slots_.size()) compact();
        return e;
    }

    // Room for n entities in all, so that a reader adding many at once does
    // not grow the storage step by step.
    void reserve(std::size_t n) {
        slots_.reserve(n);
        index_.reserve(n);
    }

    void clear() {
        slots_.clear();
        index_.clear();
        holes_ = 0;
    }

    // Ids in order.
    std::vector<int> ids() const {
        std::vector<int> out;
        out.reserve(size());
        for (const EntityPtr& e : *this) out.push_back(e->id);
        return out;
    }

private:
    void compact() {
        std::vector<EntityPtr> kept;
        kept.reserve(index_.size());
        for (EntityPtr& e : slots_)
            if (e) {
                index_[e->id] = kept.size();
                kept.push_back(std::move(e));
            }
        slots_ = std::move(kept);
        holes_ = 0;
    }

    std::vector<EntityPtr> slots_;
    std::unordered_map<int, std::size_t> index_;
    std::size_t holes_ = 0;
};

}  // namespace vm
