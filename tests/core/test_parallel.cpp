#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "core/parallel.h"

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
