#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/services/lru_cache.h"

using vm::LruCache;

TEST(LruCache, DropsTheLeastRecentlyUsed) {
    LruCache<std::string, int> c(2);
    c.put("a", 1);
    c.put("b", 2);
    EXPECT_EQ(c.get("a"), 1);  // "a" is now the most recent
    c.put("c", 3);             // so "b" goes
    EXPECT_FALSE(c.get("b"));
    EXPECT_EQ(c.get("a"), 1);
    EXPECT_EQ(c.get("c"), 3);
    c.put("a", 10);  // replacing keeps the size
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(c.get("a"), 10);
    c.clear();
    EXPECT_EQ(c.size(), 0u);
    EXPECT_FALSE(c.get("a"));
}

TEST(LruCache, GetOrComputesOnceAndStoresNothingOnThrow) {
    LruCache<int, int> c(4);
    int calls = 0;
    EXPECT_EQ(c.get_or(1, [&] { return ++calls * 10; }), 10);
    EXPECT_EQ(c.get_or(1, [&] { return ++calls * 10; }), 10);
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(c.get_or(2, []() -> int { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_FALSE(c.get(2));
}

TEST(LruCache, SharedBetweenThreads) {
    LruCache<int, std::string> c(16);
    auto work = [&](int seed) {
        for (int i = 0; i < 2000; ++i) {
            const int k = (i * 7 + seed) % 40;
            const std::string v = c.get_or(k, [k] { return std::string(static_cast<std::size_t>(k), 'x'); });
            EXPECT_EQ(v.size(), static_cast<std::size_t>(k));
        }
    };
    std::thread a(work, 1), b(work, 2);
    work(3);
    a.join();
    b.join();
    EXPECT_LE(c.size(), 16u);
}
