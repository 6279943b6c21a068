// The big blocks of the readers and the writer when the system maps no
// more memory (an address-space limit reached): what the program freed is
// kept by its allocator, in the part of it where it was freed, and a big
// block comes from there. A save after an undo history was freed to make
// room depends on it. Run in a child process whose address space is limited
// just above what it holds.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "fileio/dxf/bigmem.h"
#include "support/address_limit.h"

namespace {

// The process's address space now, in bytes.
std::size_t address_space() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long pages = 0;
    const int got = std::fscanf(f, "%lu", &pages);
    std::fclose(f);
    return got == 1 ? pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Many small objects made and freed on threads of their own, as a freed
// undo history's copies of entities are.
void make_and_free_on_threads() {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            std::vector<std::unique_ptr<char[]>> objects;
            for (int i = 0; i < 200000; ++i) objects.push_back(std::make_unique<char[]>(200));
        });
    for (std::thread& t : threads) t.join();
}

TEST(BigMemory, ABlockTheSystemWillNotMapComesFromWhatTheProgramFreed) {
    if (vm::test::SANITIZED) GTEST_SKIP() << vm::test::SANITIZED_SKIP;
    constexpr std::size_t BLOCK = 8u << 20;  // the writer's biggest, where the allocator's big blocks begin
    const pid_t pid = ::fork();
    if (pid == 0) {
        make_and_free_on_threads();
        const std::size_t now = address_space();
        const rlim_t limit = static_cast<rlim_t>(now + (2u << 20));
        const rlimit lim{limit, limit};
        if (now == 0 || ::setrlimit(RLIMIT_AS, &lim) != 0) ::_exit(3);
        try {
            for (int round = 0; round < 3; ++round) {
                vm::dxf::BigBlock b(BLOCK);
                std::memset(b.get(), 0x5a, BLOCK);
                if (b.get()[BLOCK - 1] != 0x5a) ::_exit(4);
            }
        } catch (const std::bad_alloc&) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0) << "2: no block; 3: no limit; 4: the block lost its bytes";
}

}  // namespace
