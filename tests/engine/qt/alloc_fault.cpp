#include "alloc_fault.h"

#include <cstdlib>
#include <new>

namespace {
// Allocations left before the failure; negative: off.
thread_local long left = -1;
thread_local bool failed = false;
}  // namespace

namespace vm::test::alloc_fault {

Armed::Armed(long n) {
    failed = false;
    left = n;
}
Armed::~Armed() { left = -1; }
bool Armed::hit() const { return failed; }
void Armed::disarm() { left = -1; }

}  // namespace vm::test::alloc_fault

// The replaceable global allocation functions: the array, nothrow and sized
// forms of the standard library call these two.
void* operator new(std::size_t n) {
    if (left >= 0 && left-- == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
