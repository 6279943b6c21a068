// Failing one allocation on purpose: this test executable replaces the
// global operator new, which counts the allocations of the thread that
// armed it and throws std::bad_alloc at the chosen one. So a test can sweep
// every allocation an operation makes (fail the first, then the second, …)
// and check what each failure leaves behind.
//
//   for (long n = 0;; ++n) {
//       alloc_fault::Armed fail(n);   // the allocation after n others fails
//       op();
//       if (!fail.hit()) break;       // op made fewer than n + 1: all tried
//   }
#pragma once

namespace vm::test::alloc_fault {

class Armed {
public:
    // The allocation after `n` successful ones on this thread throws.
    explicit Armed(long n);
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
    // Whether the failure came (and disarms the rest: one failure per run).
    bool hit() const;
    void disarm();
};

}  // namespace vm::test::alloc_fault
