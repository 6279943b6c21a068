// A bounded map that drops its least recently used entry first, safe to
// share between threads.
//
// Every lookup and insertion holds one lock; values are copied out under it,
// so a reader never sees a half-stored entry. get_or computes a missing value
// outside the lock: two threads that miss the same key at the same time both
// compute it and the later insertion wins, which is harmless for caches of
// pure functions. Values should be cheap to copy (numbers, shared pointers
// to immutable data).
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace vm {

template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class LruCache {
public:
    explicit LruCache(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}
    LruCache(const LruCache&) = delete;
    LruCache& operator=(const LruCache&) = delete;

    // The value of `key`, which becomes the most recently used entry.
    std::optional<V> get(const K& key) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(std::cref(key));
        if (it == index_.end()) return std::nullopt;
        items_.splice(items_.begin(), items_, it->second);
        return it->second->second;
    }

    // Stores `value` under `key` (replacing an older value) as the most
    // recently used entry; the least recently used one goes when full.
    void put(const K& key, V value) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(std::cref(key));
        if (it != index_.end()) {
            it->second->second = std::move(value);
            items_.splice(items_.begin(), items_, it->second);
            return;
        }
        items_.emplace_front(key, std::move(value));
        index_.emplace(std::cref(items_.front().first), items_.begin());
        if (items_.size() > capacity_) {
            index_.erase(std::cref(items_.back().first));
            items_.pop_back();
        }
    }

    // The cached value, or compute() stored and returned. A throwing
    // compute stores nothing.
    template <class F>
    V get_or(const K& key, F&& compute) {
        if (auto v = get(key)) return std::move(*v);
        V v = compute();
        put(key, v);
        return v;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        index_.clear();
        items_.clear();
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

    std::size_t capacity() const { return capacity_; }

private:
    using Item = std::pair<K, V>;
    using KeyRef = std::reference_wrapper<const K>;
    struct RefHash {
        std::size_t operator()(KeyRef k) const { return Hash{}(k.get()); }
    };
    struct RefEq {
        bool operator()(KeyRef a, KeyRef b) const { return Eq{}(a.get(), b.get()); }
    };

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::list<Item> items_;  // most recently used first; keys live here
    std::unordered_map<KeyRef, typename std::list<Item>::iterator, RefHash, RefEq> index_;
};

}  // namespace vm
