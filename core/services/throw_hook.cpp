// The runtime's throw routine, taken over so that every throw leaves its call
// stack behind (core/services/throw_trace.h). This object file joins a program only
// when something calls throw_trace::enable_hook, so tools and tests that
// never ask for it throw through the runtime untouched.
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <cstdlib>
#include <typeinfo>

#include "core/services/throw_trace.h"

namespace vm::throw_trace {
namespace detail {
void set_enabled();
}

bool enable_hook() {
    // The first call of backtrace() loads the unwinder; done here, at start-up,
    // rather than inside the first throw.
    void* warm[1];
    (void)::backtrace(warm, 1);
    detail::set_enabled();
    return true;
}

}  // namespace vm::throw_trace

namespace {
using ThrowFn = void (*)(void*, std::type_info*, void (*)(void*));

using FreeFn = void (*)(void*);

ThrowFn next_throw() {
    static ThrowFn fn = reinterpret_cast<ThrowFn>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    return fn;
}
FreeFn next_free() {
    static FreeFn fn = reinterpret_cast<FreeFn>(::dlsym(RTLD_NEXT, "__cxa_free_exception"));
    return fn;
}
}  // namespace

// The runtime frees a thrown object when its last handler is done; its stack
// is forgotten then, so a later exception made at the same address without
// a throw (std::make_exception_ptr) never inherits it.
extern "C" void __cxa_free_exception(void* object) noexcept {
    vm::throw_trace::forget_throw(object);
    if (FreeFn fn = next_free()) fn(object);
}

extern "C" __attribute__((noreturn, noinline)) void __cxa_throw(void* thrown, std::type_info* type, void (*destroy)(void*)) {
    if (vm::throw_trace::hook_enabled()) {
        void* frames[33];
        const int n = ::backtrace(frames, 33);
        std::uintptr_t pcs[32];
        int k = 0;
        // The stack starts at the throw site, the return address of this
        // routine; frames before it are this routine's own (and, in sanitizer
        // builds, the sanitizer's wrapper of backtrace()).
        void* const site = __builtin_return_address(0);
        int from = 1;
        for (int i = 0; i < n; ++i)
            if (frames[i] == site) {
                from = i;
                break;
            }
        for (int i = from; i < n; ++i) pcs[k++] = reinterpret_cast<std::uintptr_t>(frames[i]);
        vm::throw_trace::record_throw(thrown, pcs, k);
    }
    ThrowFn fn = next_throw();
    if (!fn) std::abort();
    fn(thrown, type, destroy);
    __builtin_unreachable();
}
