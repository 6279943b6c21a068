// Entities by id, in the order of their ids: the drawing order and the order
// of every iteration over a drawing.
//
// A document gives every new entity an id above all it has held, so the
// order of ids is the order in which entities were added; an entity put back
// (the undo of a deletion, the redo of an addition) takes its old place
// again, so the drawing's order, and the DXF written from it, come back as
// they were.
//
// Lookup, append and removal are O(1). A removed slot keeps its id, so an
// entity put back into its own slot costs O(log n); removed slots are
// skipped while iterating and compacted away once they make up half of the
// storage. Putting back into a compacted storage moves the slots after the
// place (O(n)); put_all puts back many at once in one merge.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>
#include <vector>

#include "core/model/entities.h"
#include "core/model/id_index.h"

namespace vm {

class EntityMap {
    // Walks the occupied slots of the storage in order; Ref makes the value
    // of one slot.
    template <class Ref>
    class slot_iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = std::remove_cvref_t<Ref>;
        using difference_type = std::ptrdiff_t;
        using reference = Ref;

        slot_iterator() = default;
        reference operator*() const { return Ref((*slots_)[i_]); }
        const EntityPtr* operator->() const
            requires std::is_reference_v<Ref>
        {
            return &(*slots_)[i_];
        }
        slot_iterator& operator++() {
            ++i_;
            skip();
            return *this;
        }
        slot_iterator operator++(int) {
            auto t = *this;
            ++*this;
            return t;
        }
        friend bool operator==(const slot_iterator& a, const slot_iterator& b) { return a.i_ == b.i_; }

    private:
        friend class EntityMap;
        slot_iterator(const std::vector<EntityPtr>* s, std::size_t i) : slots_(s), i_(i) { skip(); }
        void skip() {
            while (i_ < slots_->size() && !(*slots_)[i_]) ++i_;
        }
        const std::vector<EntityPtr>* slots_ = nullptr;
        std::size_t i_ = 0;
    };

public:
    // One entity of a const map: read access only, and no reference count
    // taken while walking (a paint walks every entity of the drawing). It
    // becomes a ConstEntityPtr where a caller must keep the entity.
    class ConstRef {
    public:
        explicit ConstRef(const EntityPtr& p) : p_(&p) {}
        const Entity& operator*() const { return **p_; }
        const Entity* operator->() const { return p_->get(); }
        const Entity* get() const { return p_->get(); }
        operator ConstEntityPtr() const { return *p_; }
        friend bool operator==(const ConstRef& a, const ConstRef& b) { return a.p_->get() == b.p_->get(); }

    private:
        const EntityPtr* p_;
    };

    // Over a map that may be changed: the shared pointers themselves.
    using iterator = slot_iterator<const EntityPtr&>;
    // Over a const map: read-only views.
    using const_iterator = slot_iterator<ConstRef>;

    iterator begin() { return {&slots_, 0}; }
    iterator end() { return {&slots_, slots_.size()}; }
    const_iterator begin() const { return {&slots_, 0}; }
    const_iterator end() const { return {&slots_, slots_.size()}; }
    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }

    bool contains(int id) const { return index_.contains(id); }
    // The entity of an id, or null; a const map gives it read-only.
    Entity* get(int id) { return find(id); }
    const Entity* get(int id) const { return find(id); }
    EntityPtr get_ptr(int id) { return find_ptr(id); }
    ConstEntityPtr get_ptr(int id) const { return find_ptr(id); }

    // Stores e under its id at the place of that id in the order (replacing
    // an entity of the same id in place).
    void put(const EntityPtr& e) {
        // Room first: without memory for it nothing changes, and the storage
        // and the index never part (an index filed without its slot points
        // past the storage).
        room_for(1);
        // An id above all the storage has held is new (the usual case).
        if (slot_ids_.empty() || e->id > slot_ids_.back()) {
            index_.insert(e->id, slots_.size());
            slots_.push_back(e);
            slot_ids_.push_back(e->id);
            return;
        }
        if (const std::uint32_t* at = index_.find(e->id)) {
            slots_[*at] = e;
            return;
        }
        const std::size_t at = place_of(e->id);
        if (at < slot_ids_.size() && slot_ids_[at] == e->id) {  // its own slot, empty since it was taken
            slots_[at] = e;
            index_.insert(e->id, at);
            --holes_;
            return;
        }
        slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(at), e);
        slot_ids_.insert(slot_ids_.begin() + static_cast<std::ptrdiff_t>(at), e->id);
        for (std::size_t i = at + 1; i < slots_.size(); ++i)
            if (slots_[i]) index_.assign(slot_ids_[i], i);
        index_.insert(e->id, at);
    }

    // Stores many entities as put does each, in one pass over the storage
    // when many need a place between others.
    void put_all(std::span<const EntityPtr> es) {
        std::vector<EntityPtr> merge;
        for (const EntityPtr& e : es) {
            if (!e) continue;
            if (index_.contains(e->id) || slot_ids_.empty() || e->id > slot_ids_.back()) {
                put(e);
                continue;
            }
            const std::size_t at = place_of(e->id);
            if (at < slot_ids_.size() && slot_ids_[at] == e->id)
                put(e);
            else
                merge.push_back(e);
        }
        if (merge.size() < 8) {
            for (const EntityPtr& e : merge) put(e);
            return;
        }
        std::stable_sort(merge.begin(), merge.end(),
                         [](const EntityPtr& a, const EntityPtr& b) { return a->id < b->id; });
        std::vector<EntityPtr> merged;
        std::vector<int> ids;
        merged.reserve(index_.size() + merge.size());
        ids.reserve(index_.size() + merge.size());
        index_.reserve(index_.size() + merge.size());  // refiled below without growing
        std::size_t m = 0;
        auto take_merged = [&] {
            // Of equal ids the last given wins, as with put one by one.
            while (m + 1 < merge.size() && merge[m + 1]->id == merge[m]->id) ++m;
            ids.push_back(merge[m]->id);
            merged.push_back(std::move(merge[m++]));
        };
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!slots_[i]) continue;
            while (m < merge.size() && merge[m]->id < slot_ids_[i]) take_merged();
            ids.push_back(slot_ids_[i]);
            merged.push_back(std::move(slots_[i]));
        }
        while (m < merge.size()) take_merged();
        slots_ = std::move(merged);
        slot_ids_ = std::move(ids);
        holes_ = 0;
        for (std::size_t i = 0; i < slots_.size(); ++i) index_.insert(slot_ids_[i], i);
    }

    // Takes the entity of an id out; null when there is none.
    EntityPtr take(int id) {
        const std::uint32_t* at = index_.find(id);
        if (!at) return nullptr;
        EntityPtr e = std::move(slots_[*at]);
        index_.erase(id);
        if (++holes_ > 64 && holes_ * 2 > slots_.size()) compact();
        return e;
    }

    // Room for n entities in all, so that a reader adding many at once does
    // not copy the storage step by step, nor file every id again into a
    // fresh, twice as large index at each doubling (a reader's estimate
    // runs a little over the entities that come: the index's 8 bytes a slot
    // for the rest are the price).
    void reserve(std::size_t n) {
        slots_.reserve(n);
        slot_ids_.reserve(n);
        index_.reserve(n);
    }

    void clear() {
        slots_.clear();
        slot_ids_.clear();
        index_.clear();
        holes_ = 0;
    }

    // The storage in order, a null pointer where an entity was taken out:
    // for splitting a read-only walk into ranges (core/services/parallel.h).
    std::span<const EntityPtr> storage() const { return slots_; }

    // Ids in order.
    std::vector<int> ids() const {
        std::vector<int> out;
        out.reserve(size());
        for (const ConstRef e : *this) out.push_back(e->id);
        return out;
    }

private:
    // Room for n more entities in the storage and the index, growing as
    // push_back does.
    template <class V>
    static void room(V& v, std::size_t n) {
        if (v.size() + n > v.capacity()) v.reserve(std::max(v.size() + n, v.size() * 2));
    }
    void room_for(std::size_t n) {
        room(slots_, n);
        room(slot_ids_, n);
        index_.reserve(index_.size() + n);
    }

    Entity* find(int id) const {
        const std::uint32_t* at = index_.find(id);
        return at ? slots_[*at].get() : nullptr;
    }
    const EntityPtr& find_ptr(int id) const {
        static const EntityPtr none;
        const std::uint32_t* at = index_.find(id);
        return at ? slots_[*at] : none;
    }

    // The first slot whose id is not below id.
    std::size_t place_of(int id) const {
        return static_cast<std::size_t>(std::lower_bound(slot_ids_.begin(), slot_ids_.end(), id) - slot_ids_.begin());
    }

    void compact() {
        std::size_t n = 0;
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i]) {
                index_.assign(slot_ids_[i], n);
                slot_ids_[n] = slot_ids_[i];
                slots_[n++] = std::move(slots_[i]);
            }
        slots_.resize(n);
        slot_ids_.resize(n);
        holes_ = 0;
    }

    std::vector<EntityPtr> slots_;
    std::vector<int> slot_ids_;  // the id of each slot, also of an empty one (ascending)
    IdIndex index_;
    std::size_t holes_ = 0;
};

}  // namespace vm
