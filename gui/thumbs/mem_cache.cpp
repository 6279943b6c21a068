#include "gui/thumbs/mem_cache.h"

namespace vm::thumbs {

namespace {
constexpr std::size_t ENTRY_BYTES = 1024;  // the facts, the key, the path and the links
}

std::size_t MemCache::cost(const Entry& e) {
    const qsizetype image = e.result.image.isNull() ? 0 : e.result.image.sizeInBytes();
    return ENTRY_BYTES + static_cast<std::size_t>(image);
}

const MemCache::Entry* MemCache::find(const QString& path) {
    const auto it = index_.find(path);
    if (it == index_.end()) return nullptr;
    items_.splice(items_.begin(), items_, it.value());
    return &items_.front().second;
}

void MemCache::put(const QString& path, Entry e) {
    remove(path);
    bytes_ += cost(e);
    items_.emplace_front(path, std::move(e));
    index_.insert(path, items_.begin());
    trim();
}

void MemCache::remove(const QString& path) {
    const auto it = index_.find(path);
    if (it == index_.end()) return;
    bytes_ -= cost(it.value()->second);
    items_.erase(it.value());
    index_.erase(it);
}

void MemCache::clear() {
    items_.clear();
    index_.clear();
    bytes_ = 0;
}

void MemCache::set_budget(std::size_t budget) {
    budget_ = budget;
    trim();
}

void MemCache::trim() {
    while (bytes_ > budget_ && items_.size() > 1) {
        bytes_ -= cost(items_.back().second);
        index_.remove(items_.back().first);
        items_.pop_back();
    }
}

}  // namespace vm::thumbs
