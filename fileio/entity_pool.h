// Memory for the entities of one drawing file: an importer makes hundreds
// of thousands of small objects at once, and on fresh memory every 4 KiB
// page costs a page fault (on virtual machines more than the object's whole
// construction). A pool hands the entities out of large blocks backed by
// huge pages, one after the other.
//
//   EntityPool pool;
//   auto line = pool.make<Line>(a, b);   // a shared_ptr like make<Line>
//
// The entities are ordinary shared_ptrs: they can be removed, kept by undo
// and dropped in any order, on any thread. The pool's memory is given back
// when the pool object and the last entity made from it are both gone, so
// an entity deleted early keeps its few bytes until then.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vm {

class EntityPool {
    struct Blocks;

public:
    EntityPool();
    ~EntityPool();
    EntityPool(const EntityPool&) = delete;
    EntityPool& operator=(const EntityPool&) = delete;

    template <class T>
    struct Allocator {
        using value_type = T;
        Blocks* blocks;
        explicit Allocator(Blocks* b) : blocks(b) {}
        template <class U>
        Allocator(const Allocator<U>& o) : blocks(o.blocks) {}
        T* allocate(std::size_t n) { return static_cast<T*>(blocks->allocate(n * sizeof(T), alignof(T))); }
        void deallocate(T*, std::size_t) noexcept { blocks->release(); }
        template <class U>
        bool operator==(const Allocator<U>& o) const { return blocks == o.blocks; }
    };

    template <class T, class... A>
    std::shared_ptr<T> make(A&&... a) {
        return std::allocate_shared<T>(Allocator<T>(blocks_), std::forward<A>(a)...);
    }

    // Bytes handed out so far.
    std::size_t used() const;

private:
    struct Blocks {
        // One count for the pool object and one per object handed out: the
        // memory goes when it falls to 0, whoever drops the last one.
        std::atomic<std::size_t> refs{1};
        std::vector<std::pair<char*, std::size_t>> list;
        char* cur = nullptr;
        char* end = nullptr;
        std::size_t used = 0;

        void* allocate(std::size_t bytes, std::size_t align);
        void release() noexcept;
        ~Blocks();
    };
    Blocks* blocks_;
};

}  // namespace vm
