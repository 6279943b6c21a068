// Running the program under an address-space limit (`ulimit -v`), as the
// memory tests do: the command line that sets the limit, the processors the
// limited process may use, and whether this build can take a limit at all
// (a sanitizer's shadow memory needs more address space than any limit
// allows, so those builds skip such tests).
#pragma once

#include <sched.h>

#include <string>

namespace vm::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif
inline constexpr const char* SANITIZED_SKIP = "a sanitizer's shadow memory takes more address space than the limit";

// The shell command run with its address space limited to `kb` KiB.
inline std::string under_address_limit(long long kb, const std::string& command) {
    return "ulimit -v " + std::to_string(kb) + " && " + command;
}

// Keeps the calling thread, and so the processes it starts, to the first
// `n` processors it may run on, for the object's lifetime. Each processor
// adds a thread that splits loops, with its stack and its share of the
// allocator's memory, so on a larger machine the same drawing needs more
// address space.
class FewerProcessors {
public:
    explicit FewerProcessors(int n) {
        if (::sched_getaffinity(0, sizeof all_, &all_) != 0) return;
        cpu_set_t few;
        CPU_ZERO(&few);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < n; ++cpu) {
            if (CPU_ISSET(cpu, &all_)) {
                CPU_SET(cpu, &few);
                ++kept;
            }
        }
        set_ = ::sched_setaffinity(0, sizeof few, &few) == 0;
    }
    ~FewerProcessors() {
        if (set_) ::sched_setaffinity(0, sizeof all_, &all_);
    }
    FewerProcessors(const FewerProcessors&) = delete;
    FewerProcessors& operator=(const FewerProcessors&) = delete;

private:
    cpu_set_t all_{};
    bool set_ = false;
};

}  // namespace vm::test
