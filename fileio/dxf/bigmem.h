// Memory for the large arrays of a document (the file, its tags, its
// records), taken in big blocks backed by transparent huge pages where the
// platform offers them. Touching a fresh 4 KiB page costs a page fault;
// a 70 MB drawing would otherwise spend much of its reading time in them.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <new>

namespace vm::dxf {

// Blocks of at least BIG_MIN bytes come from the huge-page allocator.
inline constexpr std::size_t BIG_MIN = 1u << 20;

void* big_alloc(std::size_t bytes);
void big_free(void* p, std::size_t bytes) noexcept;

// Allocator for std::vector of large arrays.
template <class T>
struct BigAllocator {
    using value_type = T;
    BigAllocator() = default;
    template <class U>
    BigAllocator(const BigAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(big_alloc(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { big_free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BigAllocator<U>&) const { return true; }
};

// Asks for huge pages on the whole 2 MiB blocks inside [p, p + bytes) of
// memory that came from elsewhere (a large std::vector); no effect elsewhere.
void advise_huge(void* p, std::size_t bytes) noexcept;

// Gives the whole 2 MiB pages inside [p, p + bytes) of a block from
// big_alloc back to the system; they read as zeros if touched again. No
// effect on small blocks or where the platform cannot.
void big_release(void* p, std::size_t bytes) noexcept;

// A block of raw bytes from big_alloc, freed with it.
class BigBlock {
public:
    BigBlock() = default;
    explicit BigBlock(std::size_t n) : p_(static_cast<char*>(big_alloc(n))), n_(n) {}
    BigBlock(BigBlock&& o) noexcept : p_(o.p_), n_(o.n_) { o.p_ = nullptr; o.n_ = 0; }
    BigBlock& operator=(BigBlock&& o) noexcept {
        if (this != &o) {
            big_free(p_, n_);
            p_ = o.p_;
            n_ = o.n_;
            o.p_ = nullptr;
            o.n_ = 0;
        }
        return *this;
    }
    ~BigBlock() { big_free(p_, n_); }
    char* get() const { return p_; }
    std::size_t size() const { return n_; }

private:
    char* p_ = nullptr;
    std::size_t n_ = 0;
};

// Upstream of the document's arena.
std::pmr::memory_resource* big_resource();

}  // namespace vm::dxf
