#include "tools/probe/alloc_fault.h"

#include <cstdlib>
#include <new>

#if defined(VM_JEMALLOC)
#include <jemalloc/jemalloc.h>
#endif

namespace {
// From this size on allocations fail; 0: none does.
thread_local std::size_t fail_from = 0;
thread_local bool failed_once = false;
}  // namespace

namespace vm::probe::alloc_fault {

Starve::Starve(std::size_t bytes) {
    failed_once = false;
    fail_from = bytes;
}
Starve::~Starve() { fail_from = 0; }
bool Starve::hit() const { return failed_once; }

}  // namespace vm::probe::alloc_fault

// The replaceable global allocation functions.
void* operator new(std::size_t n) {
    if (fail_from != 0 && n >= fail_from) {
        failed_once = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t n) noexcept {
#if defined(VM_JEMALLOC)
    // As the allocator's own sized delete: the size spares it a look-up.
    if (p) sdallocx(p, n, 0);
#else
    (void)n;
    std::free(p);
#endif
}

// The other forms, on the two above.
#include "tools/probe/new_forms.h"
