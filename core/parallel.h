// Splitting a loop over many independent items among the processors.
//
// Why: a drawing just read asks for the boxes of all its entities at once
// (the sheet's dimension scale, the fit); on 300 000 entities the sines
// and arc tangents of the curves take longer than the window's whole share
// of opening the file. Each box is pure arithmetic on its own entity, so
// the work divides without locks.
//
// Contract:
// - processors(): the processors this process may run on (its affinity
//   mask where the system tells it, else hardware_concurrency()), at least 1.
// - for_chunks(n, min_chunk, f) calls f(begin, end) over disjoint ranges
//   covering [0, n) exactly once, on up to processors() threads (the
//   calling thread takes one range); it returns when every call has.
//   Fewer than 2 * min_chunk items, or one processor, run on the calling
//   thread as f(0, n).
// - f must not throw and must touch only what its range owns (or read what
//   no one writes meanwhile); a thread that cannot be started leaves its
//   range to the calling thread.
// - parts<Part>(n, min_part, f) splits [0, n) into consecutive ranges of at
//   least min_part items (at most 64, one for fewer items), calls
//   f(part, begin, end) for each through for_chunks and returns the parts
//   in the order of their ranges, for the caller to join.
//
// Example:
//   parallel::for_chunks(ents.size(), 8192, [&](std::size_t b, std::size_t e) {
//       for (std::size_t i = b; i < e; ++i) ents[i]->prime_bbox();
//   });
#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace vm::parallel {

inline std::size_t processors() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

template <class F>
void for_chunks(std::size_t n, std::size_t min_chunk, F&& f) {
    const std::size_t cpus = processors();
    const std::size_t parts = std::min<std::size_t>({cpus, n / std::max<std::size_t>(min_chunk, 1), 64});
    if (parts < 2) {
        f(std::size_t{0}, n);
        return;
    }
    const std::size_t step = (n + parts - 1) / parts;
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    std::vector<std::pair<std::size_t, std::size_t>> left;  // ranges no thread took
    for (std::size_t b = step; b < n; b += step) {
        const std::size_t e = std::min(n, b + step);
        try {
            threads.emplace_back([&f, b, e] { f(b, e); });
        } catch (const std::system_error&) {
            left.emplace_back(b, e);
        }
    }
    f(std::size_t{0}, std::min(n, step));
    for (const auto& [b, e] : left) f(b, e);
    for (std::thread& t : threads) t.join();
}

template <class Part, class F>
std::vector<Part> parts(std::size_t n, std::size_t min_part, F&& f) {
    std::vector<Part> out(std::min<std::size_t>(64, n / std::max<std::size_t>(min_part, 1) + 1));
    const std::size_t step = (n + out.size() - 1) / out.size();
    for_chunks(out.size(), 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) f(out[k], std::min(n, k * step), std::min(n, (k + 1) * step));
    });
    return out;
}

}  // namespace vm::parallel
