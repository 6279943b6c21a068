// Failing one allocation on purpose: this test executable replaces the
// global operator new and, where no sanitizer owns the C library's
// allocator, malloc, calloc and realloc as well (the toolkit's strings,
// lists and variants allocate through them). Both count the allocations of
// the thread that armed them, and the chosen one fails: operator new throws
// std::bad_alloc, malloc answers null (the toolkit then throws
// std::bad_alloc itself). So a test can sweep every allocation an operation
// makes (fail the first, then the second, …) and check what each failure
// leaves behind.
//
//   for (long n = 0;; ++n) {
//       alloc_fault::Armed fail(n);   // the allocation after n others fails
//       op();
//       if (!fail.hit()) break;       // op made fewer than n + 1: all tried
//   }
//
// Under AddressSanitizer or ThreadSanitizer the sanitizer's own malloc
// stays in place (replacing it would hide the memory it watches): there
// only operator new is failed, and `SWEEPS_MALLOC` is false.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VM_ALLOC_FAULT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VM_ALLOC_FAULT_MALLOC 0
#endif
#endif
#ifndef VM_ALLOC_FAULT_MALLOC
#define VM_ALLOC_FAULT_MALLOC 1
#endif

namespace vm::test::alloc_fault {

inline constexpr bool SWEEPS_MALLOC = VM_ALLOC_FAULT_MALLOC != 0;

class Armed {
public:
    // The allocation after `n` successful ones on this thread fails.
    explicit Armed(long n);
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
    // Whether the failure came (and disarms the rest: one failure per run).
    bool hit() const;
    void disarm();
};

}  // namespace vm::test::alloc_fault
