#include "alloc_fault.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if VM_ALLOC_FAULT_MALLOC
#include <link.h>
#include <unwind.h>
#endif

namespace {
// Allocations left before the failure; negative: off.
thread_local long left = -1;
thread_local bool failed = false;

// Whether this allocation is the one that fails (the rest then pass).
bool fail_now() noexcept {
    if (left < 0 || left-- != 0) return false;
    failed = true;
    return true;
}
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

// The allocator the process would use without this file, called directly so
// that an operator new is counted once: where a sanitizer owns malloc, its
// own (which the delete below frees into); else jemalloc's extended
// interface where the programs link it (cmake/Allocator.cmake), else the C
// library's.
#if !VM_ALLOC_FAULT_MALLOC
namespace {
void* real_malloc(std::size_t n) noexcept { return std::malloc(n == 0 ? 1 : n); }
}  // namespace
#elif defined(VM_JEMALLOC)
extern "C" {
void* mallocx(std::size_t size, int flags);
void* rallocx(void* ptr, std::size_t size, int flags);
}
namespace {
constexpr int ZERO = 0x40;  // MALLOCX_ZERO
void* real_malloc(std::size_t n) noexcept { return mallocx(n == 0 ? 1 : n, 0); }
void* real_calloc(std::size_t n) noexcept { return mallocx(n == 0 ? 1 : n, ZERO); }
void* real_realloc(void* p, std::size_t n) noexcept { return rallocx(p, n, 0); }
}  // namespace
#else
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* ptr, std::size_t size);
}
namespace {
void* real_malloc(std::size_t n) noexcept { return __libc_malloc(n == 0 ? 1 : n); }
void* real_calloc(std::size_t n) noexcept { return __libc_calloc(1, n == 0 ? 1 : n); }
void* real_realloc(void* p, std::size_t n) noexcept { return __libc_realloc(p, n); }
}  // namespace
#endif

// The replaceable global allocation functions.
void* operator new(std::size_t n) {
    if (fail_now()) throw std::bad_alloc();
    if (void* p = real_malloc(n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// The other forms, on the two above.
#include "tools/probe/new_forms.h"

#if VM_ALLOC_FAULT_MALLOC
namespace {

// The toolkit's libraries built without exceptions (QtGui with the undo
// stack, QtWidgets: neither imports the unwinder's _Unwind_Resume nor
// qBadAlloc): where a malloc fails inside them, they use the null as if it
// were memory and crash, whatever the program around them does. What they
// allocate is neither failed nor counted: the sweep tries every allocation
// the program can answer.
struct Range {
    std::uintptr_t lo = 0, hi = 0;
};
Range without_exceptions[8];
int ranges = -1;  // not looked up yet

int add_ranges(dl_phdr_info* info, std::size_t, void*) {
    const char* name = info->dlpi_name;
    if (!name || (!std::strstr(name, "libQt6Gui.so") && !std::strstr(name, "libQt6Widgets.so"))) return 0;
    for (int i = 0; i < info->dlpi_phnum && ranges < 8; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        const std::uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
        without_exceptions[ranges++] = {lo, lo + ph.p_memsz};
    }
    return 0;
}

_Unwind_Reason_Code look_at(_Unwind_Context* context, void* found) {
    const std::uintptr_t pc = _Unwind_GetIP(context);
    for (int i = 0; i < ranges; ++i)
        if (pc >= without_exceptions[i].lo && pc < without_exceptions[i].hi) {
            *static_cast<bool*>(found) = true;
            return _URC_END_OF_STACK;
        }
    return _URC_NO_REASON;
}

thread_local bool looking = false;

// Whether the toolkit's code without exceptions is on this thread's stack.
bool in_toolkit_without_exceptions() noexcept {
    looking = true;
    if (ranges < 0) {
        ranges = 0;
        dl_iterate_phdr(add_ranges, nullptr);
    }
    bool found = false;
    _Unwind_Backtrace(look_at, &found);
    looking = false;
    return found;
}

// Whether this malloc is the one that fails.
bool fail_malloc_now() noexcept {
    // The unwinder's own allocations while it looks are never failed.
    if (left < 0 || looking || in_toolkit_without_exceptions()) return false;
    return fail_now();
}

}  // namespace

// The C library's allocation, for everything that does not go through
// operator new (the toolkit's containers above all); free stays the
// allocator's own.
extern "C" {
void* malloc(std::size_t n) {
    if (fail_malloc_now()) {
        errno = ENOMEM;
        return nullptr;
    }
    return real_malloc(n);
}
void* calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > static_cast<std::size_t>(-1) / size) {
        errno = ENOMEM;
        return nullptr;
    }
    if (fail_malloc_now()) {
        errno = ENOMEM;
        return nullptr;
    }
    return real_calloc(count * size);
}
void* realloc(void* p, std::size_t n) {
    if (!p) return malloc(n);
    if (n == 0) {
        std::free(p);
        return nullptr;
    }
    if (fail_malloc_now()) {
        errno = ENOMEM;
        return nullptr;
    }
    return real_realloc(p, n);
}
}
#endif
