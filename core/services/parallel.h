// Splitting a loop over many independent items among the processors.
//
// Why: a drawing just read asks for the boxes of all its entities at once
// (the sheet's dimension scale, the fit); on 300 000 entities the sines
// and arc tangents of the curves take longer than the window's whole share
// of opening the file. Each box is pure arithmetic on its own entity, so
// the work divides without locks.
//
// The threads are started once, at the first loop that splits, and then
// wait for work: starting and joining seven threads cost about a
// millisecond on a virtual machine, as much as a whole share of a view's
// boxes. Ranges are handed out as threads ask, so a processor slowed by
// other work takes fewer of them.
//
// Contract:
// - processors(): the processors this process may run on (its affinity
//   mask where the system tells it, else hardware_concurrency()), at least 1.
// - for_chunks(n, min_chunk, f) calls f(begin, end) over disjoint, non-
//   empty, consecutive ranges of at least min_chunk items (the last may be
//   shorter) covering [0, n) exactly once: up to 4 ranges per processor and
//   64 in all, on the calling thread and the waiting threads, in no set
//   order; it returns when every call has. Fewer than 2 * min_chunk items,
//   or one processor, run on the calling thread as f(0, n).
// - f must not throw and must touch only what its range owns (or read what
//   no one writes meanwhile). f may itself split a loop, and several
//   threads may split loops at once: the calling thread runs every range
//   no other thread has taken, so no call waits for a thread that is busy
//   elsewhere. Threads that cannot be started leave their share to the
//   calling thread.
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
#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace vm::parallel {

std::size_t processors();

namespace detail {

// One split loop: its ranges are taken by index, each exactly once.
struct Job {
    void (*call)(void* f, std::size_t begin, std::size_t end) = nullptr;
    void* f = nullptr;
    std::size_t n = 0, step = 0, ranges = 0;
    std::atomic<std::size_t> next{0};
    int users = 0;  // waiting threads inside the job (under the pool's lock)
};

// Runs every range of `job`, the calling thread taking part; returns when
// all have run.
void run(Job& job);

}  // namespace detail

template <class F>
void for_chunks(std::size_t n, std::size_t min_chunk, F&& f) {
    constexpr std::size_t RANGES_PER_PROCESSOR = 4, MAX_RANGES = 64;
    const std::size_t cpus = processors();
    const std::size_t ranges =
        cpus < 2 ? 1 : std::min({n / std::max<std::size_t>(min_chunk, 1), RANGES_PER_PROCESSOR * cpus, MAX_RANGES});
    if (ranges < 2) {
        f(std::size_t{0}, n);
        return;
    }
    detail::Job job;
    job.call = [](void* fp, std::size_t b, std::size_t e) { (*static_cast<std::remove_reference_t<F>*>(fp))(b, e); };
    job.f = const_cast<void*>(static_cast<const void*>(std::addressof(f)));
    job.n = n;
    job.step = (n + ranges - 1) / ranges;
    job.ranges = (n + job.step - 1) / job.step;  // none empty
    detail::run(job);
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
