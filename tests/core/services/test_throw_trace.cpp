#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/services/errlog.h"
#include "core/services/throw_trace.h"
#include "support/data_folder.h"

namespace vm {
namespace {

__attribute__((noinline)) void throw_here() { throw std::runtime_error("tutaj"); }
__attribute__((noinline)) void throw_there() { throw std::runtime_error("tam"); }

std::exception_ptr caught(void (*fn)()) {
    try {
        fn();
    } catch (const std::exception&) {
        return std::current_exception();
    }
    return nullptr;
}

std::string first_frame(std::exception_ptr e) {
    const auto frames = throw_trace::describe(throw_trace::of(e));
    return frames.empty() ? std::string() : throw_trace::short_name(frames.front());
}

class ThrowTrace : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(throw_trace::enable_hook()); }
};

TEST_F(ThrowTrace, EachThrowSiteLeavesItsOwnStack) {
    const std::exception_ptr a1 = caught(throw_here);
    const std::exception_ptr a2 = caught(throw_here);
    const std::exception_ptr b = caught(throw_there);
    ASSERT_FALSE(throw_trace::of(a1).empty());
    EXPECT_FALSE(first_frame(a1).empty());
    EXPECT_EQ(first_frame(a1), first_frame(a2));
    EXPECT_NE(first_frame(a1), first_frame(b));
    // The throw site is inside the throwing function, named where the program has symbols.
    EXPECT_NE(throw_trace::describe(throw_trace::of(b)).front().function.find("throw_there"), std::string::npos)
        << first_frame(b);
}

TEST_F(ThrowTrace, ExceptionMadeWithoutThrowHasNoStack) {
    EXPECT_TRUE(throw_trace::of(std::make_exception_ptr(std::runtime_error("nie rzucony"))).empty());
    EXPECT_TRUE(throw_trace::of(nullptr).empty());
}

TEST_F(ThrowTrace, StackOfAWorkersThrowIsFoundOnAnotherThread) {
    std::exception_ptr e;
    std::string there;
    std::thread t([&] {
        e = caught(throw_there);
        there = first_frame(e);
    });
    t.join();
    ASSERT_TRUE(e);
    EXPECT_EQ(first_frame(e), there);
    EXPECT_NE(first_frame(e), first_frame(caught(throw_here)));
}

TEST_F(ThrowTrace, ThrowsFromManyThreadsAtOnceKeepTheirOwnStacks) {
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    const std::string here = first_frame(caught(throw_here));
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            for (int i = 0; i < 200; ++i) {
                const std::exception_ptr e = caught(k % 2 ? throw_here : throw_there);
                const std::string f = first_frame(e);
                // Found unless 64 newer throws pushed it out of the ring meanwhile.
                if (!f.empty() && (f == here) != (k % 2 == 1)) ++mismatches;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(ThrowTraceFrames, ShortNames) {
    struct Case {
        throw_trace::Frame f;
        const char* want;
    };
    const Case cases[] = {
        {{"/src/gui/canvas/paint.cpp", 41, "vm::Canvas::paintEvent", "vellomar", ""}, "paint.cpp:41"},
        {{"paint.cpp", 7, "", "", ""}, "paint.cpp:7"},
        {{"", 0, "f()", "vellomar", "_Z1fv+0x2a"}, "_Z1fv+0x2a"},
        {{"", 0, "", "libQt6Widgets.so.6", "libQt6Widgets.so.6+0x1d7fb8"}, "libQt6Widgets.so.6+0x1d7fb8"},
        {{"", 0, "", "", ""}, "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(throw_trace::short_name(c.f), c.want);
}

TEST_F(ThrowTrace, LoggedExceptionShowsTheStackOfItsThrow) {
    const test::ScopedDataFolder data;
    try {
        throw_there();
    } catch (const std::exception&) {
        ASSERT_TRUE(errlog::log_exception("Nieprzechwycony błąd"));
    }
    std::ifstream f(data.path() / "vellomar_log.txt", std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    const std::size_t entry = log.find("ERROR  Nieprzechwycony błąd: std::runtime_error: tam\n");
    ASSERT_NE(entry, std::string::npos) << log;
    const std::size_t stack = log.find("    Stos wywołań w miejscu zgłoszenia", entry);
    ASSERT_NE(stack, std::string::npos) << log;
    EXPECT_NE(log.find("throw_there", stack), std::string::npos) << log;
    // The description ends with the type and message.
    EXPECT_NE(log.find("\n    std::runtime_error: tam\n", stack), std::string::npos) << log;
}

}  // namespace
}  // namespace vm
