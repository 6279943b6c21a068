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
