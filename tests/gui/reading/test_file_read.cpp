// A read on a thread of its own: its end comes once, on the thread that made
// it, as Done, Failed with the work's message, or Stopped; a read asked to
// stop ends Stopped whatever its work did after; the progress arrives a few
// times a second while the event loop runs on; destroying a running read
// stops it and waits for its thread; a read still waiting for a thread is
// taken off the queue when stopped or destroyed; the test's latch (in this
// process, or a file another process creates) holds any read before its
// work until let go, heard stops and all, and its slow disk makes any read
// take its time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "core/services/errors.h"
#include "core/services/read_progress.h"
#include "gui/reading/file_read.h"
#include "support/data_folder.h"
#include "support/files.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using reading::End;
using reading::FileRead;

struct Ended {
    int count = 0;
    std::optional<End> end;
    QString error;
    Qt::HANDLE thread = nullptr;
};

// Runs the event loop until `done` (or 30 s have passed: the test then
// fails on what it waited for).
void loop_until(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// Runs the event loop until the read has ended.
void wait_end(const Ended& e) {
    loop_until([&e] { return e.count > 0; });
}

class FileReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = tmp_.path() / "plan.dxf";
        test::write_file(file_, std::string(1000, 'x'));
    }
    void TearDown() override {
        reading::testing::set_slow(0ms);
        reading::testing::hold_reads(false);
        reading::testing::hold_reads_until({});
    }

    FileRead* make(FileRead::Work work, Ended& e) {
        auto* r = new FileRead(file_, std::move(work), &owner_);
        r->on_end = [&e](End end, const QString& error) {
            ++e.count;
            e.end = end;
            e.error = error;
            e.thread = QThread::currentThreadId();
        };
        return r;
    }

    // A read started whose work, once it runs, sets `worked`.
    FileRead* started(std::atomic<bool>& worked, Ended& e) {
        FileRead* r = make([&worked] { worked = true; }, e);
        r->start();
        return r;
    }

    // Stops a read whose work has not begun: it ends stopped, the work never
    // ran; the read is deleted.
    static void stop_before_work(FileRead* r, const Ended& e, const std::atomic<bool>& worked) {
        r->stop();
        wait_end(e);
        EXPECT_EQ(e.end, End::Stopped);
        EXPECT_FALSE(worked) << "stopped before the work itself began";
        delete r;
    }

    test::TempFolder tmp_;
    fs::path file_;
    QObject owner_;
};

TEST_F(FileReadTest, EachOutcomeEndsOnceOnTheThreadThatMadeTheRead) {
    struct Case {
        const char* name;
        FileRead::Work work;
        End end;
        QString error;
    };
    const Case cases[] = {
        {"done", [] {}, End::Done, ""},
        {"failed", [] { throw UserError("Plik jest uszkodzony."); }, End::Failed, "Plik jest uszkodzony."},
        {"memory", [] { throw std::bad_alloc(); }, End::Failed, "Za mało pamięci, by wczytać ten plik."},
        {"stopped", [] { throw read_progress::Stopped{}; }, End::Stopped, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ended e;
        std::atomic<Qt::HANDLE> worker{nullptr};
        FileRead* r = make(
            [&worker, work = c.work] {
                worker = QThread::currentThreadId();
                work();
            },
            e);
        EXPECT_EQ(r->name(), "plan.dxf");
        r->start();
        EXPECT_TRUE(r->running());
        wait_end(e);
        EXPECT_EQ(e.count, 1);
        EXPECT_EQ(e.end, c.end);
        EXPECT_EQ(e.error, c.error);
        EXPECT_EQ(e.thread, QThread::currentThreadId());
        EXPECT_NE(worker.load(), QThread::currentThreadId()) << "the work ran on a thread of its own";
        EXPECT_FALSE(r->running());
        delete r;
    }
}

TEST_F(FileReadTest, AStoppedReadEndsStoppedAndItsWorkIsMeasuredAgainstTheFile) {
    Ended e;
    std::atomic<bool> go{false};
    FileRead* r = make(
        [&go] {
            read_progress::at(500);  // half of the file's 1000 bytes
            while (!go) std::this_thread::sleep_for(1ms);
            // The work ignores the stop and finishes: the read is still stopped.
        },
        e);
    std::vector<int> seen;
    r->on_progress = [&seen](int p) { seen.push_back(p); };
    r->start();
    // The progress comes through the event loop while the work runs (held
    // until `go`): half of the file, after whatever was seen before.
    loop_until([&seen] { return !seen.empty() && seen.back() == 50; });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 50);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(r->running());
    r->stop();
    EXPECT_TRUE(r->stopping());
    go = true;
    wait_end(e);
    EXPECT_EQ(e.end, End::Stopped);
    delete r;
}

TEST_F(FileReadTest, DestroyingARunningReadStopsItAndWaitsForItsThread) {
    Ended e;
    std::atomic<bool> began{false}, left{false};
    FileRead* r = make(
        [&began, &left] {
            began = true;
            try {
                for (;;) {
                    read_progress::check();
                    std::this_thread::sleep_for(1ms);
                }
            } catch (const read_progress::Stopped&) {
                left = true;
                throw;
            }
        },
        e);
    r->start();
    // Its work running on its thread (a read still queued is only taken off).
    QElapsedTimer t;
    t.start();
    while (!began && t.elapsed() < 30000) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(began);
    delete r;
    EXPECT_TRUE(left) << "the thread ended before the read was gone";
    QCoreApplication::processEvents();
    EXPECT_EQ(e.count, 0) << "no end after the read is gone";
}

// Every thread of the reads held by a read that waits at a gate the test
// opens; a watchdog opens it after a generous while only so that a read
// that would wait for them cannot hang the run (and says so).
class FullPool {
public:
    using Make = std::function<FileRead*(FileRead::Work, Ended&)>;
    explicit FullPool(const Make& make) {
        for (Ended& e : ended_) {
            FileRead* r = make(
                [this] {
                    ++running_;
                    gate_.wait();
                },
                e);
            r->start();
            reads_.push_back(r);
        }
        watchdog_ = std::thread([this] {
            if (watch_.wait_for(60s) == std::future_status::timeout) {
                forced_ = true;
                open();
            }
        });
        // Every one of them on a thread of its own.
        QElapsedTimer t;
        t.start();
        while (running_ < reading::MAX_RUNNING && t.elapsed() < 30000) std::this_thread::sleep_for(1ms);
    }
    ~FullPool() {
        open();
        end_watch_.set_value();
        watchdog_.join();
        for (const Ended& e : ended_) wait_end(e);
        for (FileRead* r : reads_) delete r;
    }
    void open() {
        if (!opened_.exchange(true)) open_.set_value();
    }
    bool all_running() const { return running_ == reading::MAX_RUNNING; }
    // Whether the watchdog had to open the gate.
    bool forced() const { return forced_; }
    // Whether the reads ahead are all still held at the gate.
    bool held() const {
        for (const Ended& e : ended_)
            if (e.count) return false;
        return !opened_;
    }

private:
    std::promise<void> open_;
    std::shared_future<void> gate_ = open_.get_future().share();
    std::atomic<bool> opened_{false};
    std::promise<void> end_watch_;
    std::future<void> watch_ = end_watch_.get_future();
    std::atomic<bool> forced_{false};
    std::atomic<int> running_{0};
    Ended ended_[reading::MAX_RUNNING];
    std::vector<FileRead*> reads_;
    std::thread watchdog_;
};

TEST_F(FileReadTest, AReadWaitingForAThreadIsTakenOffTheQueueWhenStoppedOrDestroyed) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "stopped");
        FullPool pool([this](FileRead::Work w, Ended& ended) { return make(std::move(w), ended); });
        ASSERT_TRUE(pool.all_running());
        Ended e;
        std::atomic<bool> worked{false};
        FileRead* queued = started(worked, e);
        if (destroy) {
            // Gone at once: its destruction waited for none of the reads ahead.
            delete queued;
            EXPECT_TRUE(pool.held());
            QCoreApplication::processEvents();
            EXPECT_EQ(e.count, 0) << "no end after the read is gone";
        } else {
            queued->stop();
            wait_end(e);
            EXPECT_TRUE(pool.held()) << "its end came while the reads ahead still ran";
            EXPECT_EQ(e.count, 1);
            EXPECT_EQ(e.end, End::Stopped);
            EXPECT_FALSE(queued->running());
            delete queued;
        }
        pool.open();
        EXPECT_FALSE(pool.forced());
        EXPECT_FALSE(worked) << "its work never ran";
    }
    // The pool's threads are all free again: the next read runs.
    Ended e;
    FileRead* next = make([] {}, e);
    next->start();
    wait_end(e);
    EXPECT_EQ(e.end, End::Done);
    delete next;
}

TEST_F(FileReadTest, AHeldReadWaitsBeforeItsWorkUntilLetGoAndHearsAStop) {
    // The latch in this process, and the one a test in another process
    // opens by creating a file, which also tells how each read left it.
    const fs::path gate = tmp_.path() / "otworz";
    struct Leaving {
        std::mutex m;
        std::vector<std::pair<fs::path, bool>> reads;
        std::vector<std::pair<fs::path, bool>> taken() {
            const std::lock_guard lock(m);
            return std::exchange(reads, {});
        }
    } left;
    for (const bool by_file : {false, true}) {
        SCOPED_TRACE(by_file ? "file" : "in process");
        const auto hold = [&] {
            if (by_file)
                reading::testing::hold_reads_until(gate, [&left](const fs::path& read, bool stopped) {
                    const std::lock_guard lock(left.m);
                    left.reads.emplace_back(read, stopped);
                });
            else
                reading::testing::hold_reads(true);
        };
        const auto let_go = [&] {
            if (by_file)
                test::write_file(gate, "");
            else
                reading::testing::hold_reads(false);
        };
        fs::remove(gate);

        // Stopped while it waits: its work never begins.
        hold();
        Ended e;
        std::atomic<bool> worked{false};
        FileRead* r = started(worked, e);
        loop_until([r] { return r->percent() == 10; });
        EXPECT_EQ(r->percent(), 10) << "waiting at the first tenth";
        EXPECT_TRUE(r->running());
        stop_before_work(r, e, worked);
        if (by_file) {
            EXPECT_EQ(left.taken(), (std::vector<std::pair<fs::path, bool>>{{file_, true}}));
        }

        // Let go: the work runs, and only then.
        Ended done;
        FileRead* again = started(worked, done);
        loop_until([again] { return again->percent() == 10; });
        EXPECT_EQ(again->percent(), 10);
        EXPECT_FALSE(worked);
        EXPECT_EQ(done.count, 0);
        let_go();
        wait_end(done);
        EXPECT_EQ(done.end, End::Done);
        EXPECT_TRUE(worked);
        delete again;
        if (by_file) {
            EXPECT_EQ(left.taken(), (std::vector<std::pair<fs::path, bool>>{{file_, false}}));
        }
        reading::testing::hold_reads_until({});
    }
    // Nothing holds the reads any more.
    Ended free;
    FileRead* last = make([] {}, free);
    last->start();
    wait_end(free);
    EXPECT_EQ(free.end, End::Done);
    EXPECT_TRUE(left.taken().empty());
    delete last;
}

TEST_F(FileReadTest, TheSlowDiskMakesAReadTakeItsTimeAndHearsAStop) {
    // Its progress moves through the first tenths as its time passes (the
    // first percent after a fortieth of it): once it has moved, the read is
    // on its slow way, which has most of its two minutes left, and is
    // stopped there.
    reading::testing::set_slow(std::chrono::minutes(2));
    Ended e;
    std::atomic<bool> worked{false};
    FileRead* r = started(worked, e);
    loop_until([r] { return r->percent() >= 1; });
    EXPECT_GE(r->percent(), 1);
    EXPECT_LT(r->percent(), 40) << "the slow part moves through the first tenths";
    EXPECT_TRUE(r->running());
    stop_before_work(r, e, worked);

    // Not stopped: the work runs after the slow part.
    reading::testing::set_slow(200ms);
    Ended done;
    FileRead* again = started(worked, done);
    wait_end(done);
    EXPECT_EQ(done.end, End::Done);
    EXPECT_TRUE(worked);
    delete again;
}

}  // namespace
}  // namespace vm
