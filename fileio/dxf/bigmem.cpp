#include "fileio/dxf/bigmem.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/services/allocator.h"

namespace vm::dxf {
namespace {

#if defined(__linux__)
constexpr std::size_t HUGE = 2u << 20;

std::size_t mapped_size(std::size_t bytes) { return (bytes + HUGE - 1) & ~(HUGE - 1); }

// A block the system will not map (an address-space limit reached) comes
// from the program's allocator instead, which keeps the address space of
// what the program freed (an undo history freed to make room for a save)
// for itself (core/services/allocator.h). Such blocks are few and big, and
// are known here until freed; a block of exactly the size asked for keeps
// the allocator's size classes (a byte more than 8 MiB takes 10).
class Borrowed {
public:
    void* take(std::size_t bytes) {
        void* p = allocator::from_freed(bytes);
        const std::lock_guard lock(m_);
        for (void*& slot : blocks_)
            if (!slot) {
                slot = p;
                ++count_;
                return p;
            }
        allocator::give_back(p);
        throw std::bad_alloc();
    }
    // Whether p was one of them (then it is given back).
    bool give_back(void* p) noexcept {
        if (count_.load(std::memory_order_acquire) == 0) return false;
        const std::lock_guard lock(m_);
        for (void*& slot : blocks_)
            if (slot == p) {
                slot = nullptr;
                --count_;
                allocator::give_back(p);
                return true;
            }
        return false;
    }

private:
    std::mutex m_;
    std::array<void*, 1024> blocks_{};  // of at least BIG_MIN each: a gigabyte and more
    std::atomic<int> count_{0};
};

Borrowed& borrowed() {
    // Never destroyed: a block freed while the statics go still finds it.
    static Borrowed* b = new Borrowed;
    return *b;
}
#endif

class BigResource : public std::pmr::memory_resource {
    void* do_allocate(std::size_t bytes, std::size_t align) override {
        if (align > alignof(std::max_align_t)) return ::operator new(bytes, std::align_val_t(align));
        return big_alloc(bytes);
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t align) override {
        if (align > alignof(std::max_align_t)) return ::operator delete(p, std::align_val_t(align));
        big_free(p, bytes);
    }
    bool do_is_equal(const memory_resource& o) const noexcept override { return this == &o; }
};

}  // namespace

void* big_alloc(std::size_t bytes) {
#if defined(__linux__)
    if (bytes >= BIG_MIN) {
        // Map one huge page more than needed and trim to a 2 MiB boundary,
        // so that every part of the block can be a huge page.
        const std::size_t size = mapped_size(bytes);
        void* raw = mmap(nullptr, size + HUGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return borrowed().take(bytes);
        auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + HUGE - 1) & ~(HUGE - 1);
        if (aligned > start) munmap(raw, aligned - start);
        const std::uintptr_t end = start + size + HUGE;
        if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
        madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }
#endif
    return ::operator new(bytes);
}

void big_free(void* p, std::size_t bytes) noexcept {
    if (!p) return;
#if defined(__linux__)
    if (bytes >= BIG_MIN) {
        if (!borrowed().give_back(p)) munmap(p, mapped_size(bytes));
        return;
    }
#endif
    ::operator delete(p);
}

void big_release(void* p, std::size_t bytes) noexcept {
#if defined(__linux__)
    // Whole huge pages only: giving back part of one splits it, and the
    // reads of its other part then cost many times what they did.
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t from = (a + HUGE - 1) & ~(HUGE - 1);
    const std::uintptr_t to = (a + bytes) & ~(HUGE - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
    (void)p;
    (void)bytes;
#endif
}

void advise_huge(void* p, std::size_t bytes) noexcept {
#if defined(__linux__)
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t from = (a + HUGE - 1) & ~(HUGE - 1);
    const std::uintptr_t to = (a + bytes) & ~(HUGE - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

std::pmr::memory_resource* big_resource() {
    static BigResource r;
    return &r;
}

}  // namespace vm::dxf
