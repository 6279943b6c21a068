// The replaceable allocation forms other than `operator new(std::size_t)`
// and the plain and sized `operator delete`, defined on those two. For the
// one source of an executable that replaces those two (the probe's and the
// tests' failing allocators): include it there once, after them.
//
// Why: the standard library's own forms call the two anyway, but a
// sanitizer supplies its own for every form not replaced, and memory from
// its nothrow or array new (a stable sort's temporary buffer is the nothrow
// form's) came back to the replaced delete as an allocation mismatch.
#pragma once

#include <cstddef>
#include <new>

void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t n) noexcept { ::operator delete(p, n); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
