#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/services/error_kinds.h"

namespace vm {
namespace {

using error_kinds::Kinds;
using throw_trace::Frame;

Frame at(const char* file, int line) { return Frame{file, line, "", "", ""}; }

TEST(ErrorKey, TypeAndTheFourInnermostFrames) {
    struct Case {
        std::vector<Frame> frames;
        const char* want;
    };
    const Case cases[] = {
        {{}, "vm::EditError|"},
        {{at("/src/engine/trim.cpp", 88)}, "vm::EditError|trim.cpp:88"},
        {{at("/src/engine/trim.cpp", 88), at("modify.cpp", 140), Frame{"", 0, "", "x", "x+0x10"}, at("canvas.cpp", 310),
          at("main.cpp", 1)},
         "vm::EditError|trim.cpp:88|modify.cpp:140|x+0x10|canvas.cpp:310"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_kinds::error_key("vm::EditError", c.frames), c.want);
}

TEST(ErrorKinds, CountsPerKindAndRecoversAtMostOncePerPause) {
    Kinds k;
    const auto t0 = Kinds::Clock::time_point{} + std::chrono::hours(1);
    using std::chrono::milliseconds;
    struct Step {
        const char* key;
        int ms;
        int n;
        bool recover;
    };
    const Step steps[] = {
        {"a|", 0, 1, true},
        {"a|", 10, 2, false},    // the repaint that the recovery asked for fails again
        {"b|", 20, 1, true},     // another kind recovers at once
        {"a|", 999, 3, false},
        {"a|", 1000, 4, true},   // a pause later the kind recovers again
        {"a|", 1500, 5, false},
        {"b|", 1020, 2, true},
    };
    for (const Step& s : steps) {
        const auto o = k.record(s.key, t0 + milliseconds(s.ms));
        EXPECT_EQ(o.n, s.n) << s.key << " " << s.ms;
        EXPECT_EQ(o.recover, s.recover) << s.key << " " << s.ms;
    }
    EXPECT_EQ(k.count(), 7);
    EXPECT_EQ(k.kinds(), 2);
}

TEST(ErrorKinds, ThreadsCountUnderOneLock) {
    Kinds k;
    std::vector<std::thread> threads;
    std::vector<int> highest(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i) highest[t] = std::max(highest[t], k.record(i % 2 ? "a|" : "b|").n);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(k.count(), 8000);
    EXPECT_EQ(k.kinds(), 2);
    EXPECT_EQ(k.record("a|").n, 4001);
}

}  // namespace
}  // namespace vm
