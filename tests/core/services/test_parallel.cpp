#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "core/services/parallel.h"

using namespace vm;

// Every index is given to exactly one call, whatever the size and the
// smallest range.
TEST(Parallel, EveryIndexOnce) {
    struct Case {
        std::size_t n, min_chunk;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{7, 1}, Case{100, 1000}, Case{16384, 8192}, Case{100003, 8192},
                         Case{100003, 1}, Case{5, 0}}) {
        std::vector<int> seen(c.n, 0);
        parallel::for_chunks(c.n, c.min_chunk, [&](std::size_t b, std::size_t e) {
            ASSERT_LE(b, e);
            ASSERT_LE(e, c.n);
            for (std::size_t i = b; i < e; ++i) ++seen[i];
        });
        for (std::size_t i = 0; i < c.n; ++i) ASSERT_EQ(seen[i], 1) << c.n << " " << c.min_chunk << " at " << i;
    }
    EXPECT_GE(parallel::processors(), 1u);
}

// The parts come back in the order of their ranges, which join end to end.
TEST(Parallel, PartsInTheOrderOfTheirRanges) {
    struct Range {
        std::size_t from = 0, to = 0;
    };
    for (const std::size_t n : {std::size_t{0}, std::size_t{5}, std::size_t{8192}, std::size_t{100003}, std::size_t{2000000}}) {
        const std::vector<Range> parts =
            parallel::parts<Range>(n, 8192, [](Range& r, std::size_t from, std::size_t to) { r = {from, to}; });
        ASSERT_FALSE(parts.empty());
        EXPECT_LE(parts.size(), 64u);
        std::size_t at = 0;
        for (const Range& r : parts) {
            EXPECT_EQ(r.from, at) << n;
            EXPECT_LE(r.from, r.to);
            at = r.to;
        }
        EXPECT_EQ(at, n);
    }
}

// A range may split a loop of its own, and several threads may split loops
// at once: every index of every loop still runs exactly once, and no loop
// waits for ever on threads busy with another.
TEST(Parallel, NestedAndConcurrentLoopsEachRunEveryIndexOnce) {
    constexpr std::size_t OUTER = 64, INNER = 4096;
    constexpr int CALLERS = 4, ROUNDS = 20;
    std::vector<std::vector<std::atomic<int>>> seen(CALLERS);
    for (auto& s : seen) s = std::vector<std::atomic<int>>(OUTER * INNER);
    std::vector<std::thread> callers;
    for (int c = 0; c < CALLERS; ++c)
        callers.emplace_back([&, c] {
            for (int round = 0; round < ROUNDS; ++round)
                parallel::for_chunks(OUTER, 1, [&](std::size_t b, std::size_t e) {
                    for (std::size_t o = b; o < e; ++o)
                        parallel::for_chunks(INNER, 64, [&](std::size_t ib, std::size_t ie) {
                            for (std::size_t i = ib; i < ie; ++i)
                                seen[c][o * INNER + i].fetch_add(1, std::memory_order_relaxed);
                        });
                });
        });
    for (std::thread& t : callers) t.join();
    for (int c = 0; c < CALLERS; ++c)
        for (std::size_t i = 0; i < OUTER * INNER; ++i) ASSERT_EQ(seen[c][i].load(), ROUNDS) << c << " at " << i;
}

// The ranges are consecutive, none empty, of at least the smallest size
// but the last, and what one range writes is seen by the caller once the
// loop returns.
TEST(Parallel, RangesJoinEndToEndAndTheirWritesAreSeen) {
    for (const std::size_t n : {std::size_t{9}, std::size_t{10}, std::size_t{1000}, std::size_t{100003}}) {
        for (const std::size_t min_chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            std::mutex m;
            std::vector<std::pair<std::size_t, std::size_t>> ranges;
            std::vector<std::size_t> value(n, 0);
            parallel::for_chunks(n, min_chunk, [&](std::size_t b, std::size_t e) {
                for (std::size_t i = b; i < e; ++i) value[i] = i + 1;
                const std::lock_guard lock(m);
                ranges.emplace_back(b, e);
            });
            std::sort(ranges.begin(), ranges.end());
            std::size_t at = 0;
            for (std::size_t k = 0; k < ranges.size(); ++k) {
                EXPECT_EQ(ranges[k].first, at) << n << " " << min_chunk;
                EXPECT_LT(ranges[k].first, ranges[k].second) << n << " " << min_chunk;
                if (k + 1 < ranges.size()) {
                    EXPECT_GE(ranges[k].second - ranges[k].first, min_chunk);
                }
                at = ranges[k].second;
            }
            EXPECT_EQ(at, n);
            EXPECT_LE(ranges.size(), 64u);
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(value[i], i + 1) << n << " " << min_chunk;
        }
    }
}

// Loops reuse the same threads instead of starting new ones: across many
// loops no more distinct threads run ranges than there are processors. A
// thread is told by its own thread-local serial (a thread id may be given
// again to a thread started after another ended).
int thread_serial() {
    static std::atomic<int> serials{0};
    thread_local const int serial = serials.fetch_add(1);
    return serial;
}

TEST(Parallel, LoopsReuseTheirThreads) {
    std::mutex m;
    std::set<int> threads;
    for (int round = 0; round < 50; ++round)
        parallel::for_chunks(1 << 16, 256, [&](std::size_t, std::size_t) {
            const std::lock_guard lock(m);
            threads.insert(thread_serial());
        });
    EXPECT_GE(threads.size(), 1u);
    EXPECT_LE(threads.size(), parallel::processors());
}
