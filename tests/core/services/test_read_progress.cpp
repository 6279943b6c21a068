// The progress and stop of a read between the reading thread and the one
// that waits: nothing without a Scope, the position measured against the
// file's size and never going back, a stop heard at the next seam (thrown
// where a reader may be thrown through, answered where it may not), Scopes
// nested, a stop asked from another thread, and the test's look at each
// seam before its stop.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "core/services/read_progress.h"

namespace vm {
namespace {

using read_progress::Control;
using read_progress::Scope;
using read_progress::Stopped;

TEST(ReadProgress, WithoutAScopeEverySeamIsQuiet) {
    EXPECT_NO_THROW(read_progress::at(10));
    EXPECT_NO_THROW(read_progress::fraction(0.5));
    EXPECT_NO_THROW(read_progress::check());
    EXPECT_TRUE(read_progress::tell(10));
}

TEST(ReadProgress, ThePositionIsAShareOfTheFileThatNeverGoesBack) {
    Control c;
    {
        Scope s(c, 1000);
        read_progress::at(450);
        EXPECT_EQ(c.percent(), 45);
        read_progress::at(100);  // a second pass over the file: stays
        EXPECT_EQ(c.percent(), 45);
        read_progress::fraction(0.7);
        EXPECT_EQ(c.percent(), 70);
        read_progress::at(5000);  // past the end: the whole
        EXPECT_EQ(c.percent(), 100);
    }
    // The Scope gone, the seams no longer reach its Control.
    c.stop();
    EXPECT_NO_THROW(read_progress::check());
    EXPECT_TRUE(read_progress::tell(10));
    Control unknown;
    Scope s(unknown, 0);  // a size that could not be read
    read_progress::at(450);
    EXPECT_EQ(unknown.percent(), 0);
    read_progress::fraction(0.25);
    EXPECT_EQ(unknown.percent(), 25);
}

TEST(ReadProgress, AStopIsHeardAtTheNextSeam) {
    Control c;
    Scope s(c, 100);
    read_progress::at(10);
    c.stop();
    EXPECT_TRUE(c.stopping());
    EXPECT_THROW(read_progress::at(20), Stopped);
    EXPECT_THROW(read_progress::fraction(0.3), Stopped);
    EXPECT_THROW(read_progress::check(), Stopped);
    // Where no exception may pass (a C decoder): answered, not thrown.
    EXPECT_FALSE(read_progress::tell(30));
    EXPECT_EQ(c.percent(), 10);
}

TEST(ReadProgress, EverySeamIsToldBeforeItsStopIsLookedAt) {
    // A stop asked at a seam is heard at that very seam, whichever kind it
    // is: a test stops a read where it chooses so. `pass` answers whether
    // the read may go on.
    struct Seam {
        const char* name;
        std::function<bool()> pass;
    };
    const Seam seams[] = {
        {"at",
         [] {
             read_progress::at(5);
             return true;
         }},
        {"fraction",
         [] {
             read_progress::fraction(0.5);
             return true;
         }},
        {"check",
         [] {
             read_progress::check();
             return true;
         }},
        {"tell", [] { return read_progress::tell(5); }},
    };
    for (const Seam& seam : seams) {
        SCOPED_TRACE(seam.name);
        Control c;
        int told = 0;
        c.at_seam = [&] {
            if (++told == 3) c.stop();
        };
        Scope s(c, 10);
        EXPECT_TRUE(seam.pass());
        EXPECT_TRUE(seam.pass());
        bool stopped = false;
        try {
            stopped = !seam.pass();
        } catch (const Stopped&) {
            stopped = true;
        }
        EXPECT_TRUE(stopped);
        EXPECT_EQ(told, 3);
    }
}

TEST(ReadProgress, ScopesNestAndGiveTheOuterOneBack) {
    Control outer, inner;
    Scope a(outer, 100);
    {
        Scope b(inner, 10);
        read_progress::at(5);
    }
    read_progress::at(20);
    EXPECT_EQ(inner.percent(), 50);
    EXPECT_EQ(outer.percent(), 20);
}

TEST(ReadProgress, AStopFromAnotherThreadEndsAReadingLoop) {
    Control c;
    std::atomic<bool> ended{false};
    std::atomic<long long> seams{0};
    std::thread reader([&] {
        // Small enough that the thousand seams waited for below already
        // make a whole percent, however soon the stop arrives.
        Scope s(c, 10'000);
        try {
            for (std::uint64_t i = 0;; ++i) {
                read_progress::at(i % 10'000);
                ++seams;
            }
        } catch (const Stopped&) {
            ended = true;
        }
    });
    while (seams.load() < 1000) std::this_thread::yield();
    c.stop();
    reader.join();
    EXPECT_TRUE(ended);
    EXPECT_GT(c.percent(), 0);
}

}  // namespace
}  // namespace vm
