// One file read on a thread of its own while the window stays alive: it
// repaints, answers keys and shows how far the read got; the user can stop
// the read. What the read makes (a drawing, an image, a library part) is
// the work's own business: the work runs on the read's thread under the
// read's progress (core/services/read_progress.h) and keeps its result
// where its caller finds it once the read has ended well. Nothing the work
// makes is touched by the window's thread before that, and the work touches
// nothing of the window's.
//
//   auto drawing = std::make_shared<std::unique_ptr<Document>>();
//   auto* r = new reading::FileRead(path, [drawing, path] { *drawing = read(path); }, window);
//   r->on_progress = [](int percent) { ... "Wczytywanie plan.dxf… 45 %" ... };
//   r->on_end = [drawing](reading::End end, const QString& error) { ... *drawing ... };
//   r->start();
//   ... r->stop();   // Esc: on_end(End::Stopped) follows, the drawing is dropped
//
// on_progress and on_end are called on the thread that made the read (the
// window's), on_end exactly once, unless the read is destroyed first. A
// read asked to stop ends Stopped whatever its work did afterwards: what it
// made is dropped. Destroying a read stops it and waits for its thread (the
// readers hear a stop within a few thousand lines, entities or tags).
//
// The reads run on a few threads kept for the program's life, not on a
// thread started per read: a fresh thread's allocator gives a drawing
// memory the system has to map page by page, which doubled the time of
// reading a large drawing against the window's own thread. A read started
// while MAX_RUNNING others run waits for a thread; stopped (or destroyed)
// while it waits, it is taken off the queue at once and its work never
// runs, instead of waiting for one of the others to end.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

class QTimer;

namespace vm::read_progress {
class Control;
}

namespace vm::reading {

enum class End { Done, Failed, Stopped };

// How often the progress is looked at, milliseconds.
inline constexpr int PROGRESS_MS = 250;
// Reads that run at once; the threads kept for them.
inline constexpr int MAX_RUNNING = 4;

class FileRead : public QObject {
public:
    using Work = std::function<void()>;
    // `log_title`: a failure is written to the error log with its trace
    // under this title (the open flow's "Błąd odczytu"); empty: not logged.
    FileRead(std::filesystem::path path, Work work, QObject* parent = nullptr, std::string log_title = {});
    ~FileRead() override;
    FileRead(const FileRead&) = delete;
    FileRead& operator=(const FileRead&) = delete;

    // Starts the thread; once.
    void start();
    // Asks the read to stop; it ends Stopped (at once when it still waits
    // for a thread).
    void stop();
    // Until the work has ended (its on_end still comes on a later turn of
    // the event loop). The window's close waits so.
    void wait();
    bool running() const { return running_; }
    bool stopping() const;
    int percent() const;
    const std::filesystem::path& path() const { return path_; }
    // The file's name as shown: "plan.dxf".
    QString name() const;

    std::function<void(int percent)> on_progress;
    // `error`: the failure's complete Polish message (Failed only).
    std::function<void(End, const QString& error)> on_end;

private:
    struct Job;
    void finished(End end, const QString& error);
    void poll();
    // A read still waiting for a thread leaves the queue; false when its
    // work has begun.
    bool take_off_queue();

    std::filesystem::path path_;
    Work work_;
    std::string log_title_;
    std::shared_ptr<read_progress::Control> control_;
    std::shared_ptr<Job> job_;
    std::future<void> done_;
    QTimer* timer_ = nullptr;
    bool running_ = false;
    int shown_ = -1;
};

namespace testing {
// Test-only: every read first spends `ms` in steps of 50 ms, its progress
// moving through the first tenths, a stop heard at each step, and then
// reads (a slow disk, a huge file). 0 turns it off.
void set_slow(std::chrono::milliseconds ms);
// Test-only latch: while held, every read waits before its work (and the
// slow disk's time), its progress at the first tenth and a stop heard,
// until the test lets the reads go on (false).
void hold_reads(bool held);
// The same latch for a test in another process (the program it started):
// every read waits as a held one does until `file` exists, which the test
// creates to let the reads go on; an empty path takes the latch away.
// `left`, when given, is called on the read's thread as a read leaves the
// latch, with the file read and whether a stop took it away (a test then
// knows the stop reached the read, which ends Stopped). `reached`, when
// given, is called on the window's thread as a read's end reaches it, right
// before the window hears of it (a test then knows that the window has
// taken the end by the time it handles anything the test sends next).
using Left = std::function<void(const std::filesystem::path& read, bool stopped)>;
using Reached = std::function<void(const std::filesystem::path& read)>;
void hold_reads_until(std::filesystem::path file, Left left = {}, Reached reached = {});
}  // namespace testing

}  // namespace vm::reading
