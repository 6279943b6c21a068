/*
 * Carves objects out of large blocks by moving a cursor forward; no single object goes back to its
 * block. Only the count is atomic, so releases may come from several threads while allocations
 * must come one at a time. The last release frees all blocks together.
 */
#include "fileio/entity_pool.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "fileio/dxf/bigmem.h"

namespace vm {

namespace {
constexpr std::size_t FIRST_BLOCK = 2u << 20;
constexpr std::size_t LARGEST_BLOCK = 32u << 20;
}  // namespace

EntityPool::EntityPool() : blocks_(new Blocks) {}

EntityPool::~EntityPool() { blocks_->release(); }

std::size_t EntityPool::used() const { return blocks_->used; }

void* EntityPool::Blocks::allocate(std::size_t bytes, std::size_t align) {
    auto p = reinterpret_cast<std::uintptr_t>(cur);
    p = (p + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    if (!cur || p + bytes > reinterpret_cast<std::uintptr_t>(end)) {
        // Each block twice the last one, so a large drawing needs few.
        const std::size_t last = list.empty() ? FIRST_BLOCK / 2 : list.back().second;
        // Sizes run 2, 4, 8, 16, then 32 MiB; a larger request gets a block of its own size, with
        // align spare bytes for rounding up.
        const std::size_t size = std::max(std::min(last * 2, LARGEST_BLOCK), bytes + align);
        // Reserved before the block exists, so emplace_back cannot throw and leak it.
        list.reserve(list.size() + 1);
        char* b = static_cast<char*>(dxf::big_alloc(size));
        list.emplace_back(b, size);
        cur = b;
        end = b + size;
        p = (reinterpret_cast<std::uintptr_t>(cur) + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    }
    cur = reinterpret_cast<char*>(p + bytes);
    used += bytes;
    refs.fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<void*>(p);
}

void EntityPool::Blocks::release() noexcept {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

EntityPool::Blocks::~Blocks() {
    for (const auto& [p, n] : list) dxf::big_free(p, n);
}

}  // namespace vm
