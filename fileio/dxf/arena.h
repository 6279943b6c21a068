// A bump allocator for the document's records.
//
// Everything a document keeps beyond its tag list (typed entity data, vertex
// and edge arrays, decoded strings) is plain data that lives as long as the
// document, so it is carved out of large blocks and freed all at once. Only
// trivially destructible types go in: nothing here runs a destructor.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory_resource>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "fileio/dxf/bigmem.h"

namespace vm::dxf {

class Arena {
public:
    Arena() : res_(256 * 1024, big_resource()) {}
    // Over a first block of `first` bytes of its own, which reset() keeps
    // for the next use (a reader's scratch space: warm memory, no new pages).
    explicit Arena(std::size_t first) : first_(first), res_(first_.get(), first, big_resource()) {}
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    template <class T, class... A>
    T* make(A&&... args) {
        static_assert(std::is_trivially_destructible_v<T>);
        void* p = res_.allocate(sizeof(T), alignof(T));
        return ::new (p) T{std::forward<A>(args)...};
    }

    // n value-initialised elements.
    template <class T>
    std::span<T> array(std::size_t n) {
        static_assert(std::is_trivially_destructible_v<T>);
        if (n == 0) return {};
        void* p = res_.allocate(sizeof(T) * n, alignof(T));
        T* a = static_cast<T*>(p);
        for (std::size_t i = 0; i < n; ++i) ::new (a + i) T{};
        return {a, n};
    }

    template <class T>
    std::span<T> copy(std::span<const T> src) {
        auto dst = array<T>(src.size());
        if (!src.empty()) std::memcpy(static_cast<void*>(dst.data()), src.data(), sizeof(T) * src.size());
        return dst;
    }

    std::string_view copy(std::string_view s) {
        if (s.empty()) return {};
        char* p = static_cast<char*>(res_.allocate(s.size(), 1));
        std::memcpy(p, s.data(), s.size());
        return {p, s.size()};
    }

    char* bytes(std::size_t n) { return static_cast<char*>(res_.allocate(n ? n : 1, 1)); }

    // Forgets everything made so far; blocks beyond the first go back.
    void reset() { res_.release(); }

private:
    BigBlock first_;
    std::pmr::monotonic_buffer_resource res_;
};

}  // namespace vm::dxf
