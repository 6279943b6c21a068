// The allocator's options reach the allocator: a program linked with
// jemalloc runs with huge pages asked for and four arenas (a lost link
// option would leave the defaults without a word).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstring>

namespace {

using Mallctl = int (*)(const char*, void*, std::size_t*, void*, std::size_t);

TEST(Allocator, JemallocRunsWithTheProgramsOptions) {
    const auto mallctl = reinterpret_cast<Mallctl>(::dlsym(RTLD_DEFAULT, "mallctl"));
    if (!mallctl) GTEST_SKIP() << "built with the C library's allocator";
    const char* thp = nullptr;
    std::size_t size = sizeof thp;
    ASSERT_EQ(mallctl("opt.thp", &thp, &size, nullptr, 0), 0);
    EXPECT_STREQ(thp, "always");
    unsigned arenas = 0;
    size = sizeof arenas;
    ASSERT_EQ(mallctl("opt.narenas", &arenas, &size, nullptr, 0), 0);
    EXPECT_EQ(arenas, 4u);
}

}  // namespace
