// How far a file's reading has got, and the request to stop it, between the
// thread that reads and the one that waits for the drawing (the window's,
// which shows "Wczytywanie plan.dxf… 45 %" and has Esc).
//
// The reading thread installs a Control for its read (Scope); the readers
// then say where they are at natural seams of their work (a batch of DXF
// tags, 4 096 lines of a machine program, an SVG element in 4 096, a page of
// a PDF, 4 096 entities through the readers' door) and every few thousand
// steps inside one long run (a path's data and its drawing, a pen-down
// command's points, the moves of a cutting run, a content stream's tokens),
// and each such call ends the reading with Stopped once someone asked it
// to stop:
//
//   read_progress::Control c;                 // shared with the waiting thread
//   { read_progress::Scope s(c, file_size);   // on the reading thread
//     auto r = import_dispatch::import_any(path); }    // may throw Stopped
//   ...                                       // elsewhere: c.stop(); c.percent();
//
// Without a Scope (the probe, thumbnails, tests) every call is a test of one
// thread-local pointer. Stopped is no std::exception on purpose: a reader's
// handler of its own errors (a bad entity counted and skipped, a program
// fault named in the report) never takes it for one of them, so it reaches
// whoever installed the Scope. Toolkit-free; any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace vm::read_progress {

// Thrown by at(), fraction() and check() once the read was asked to stop.
struct Stopped {};

class Control {
public:
    // Asks the reading thread to stop at its next seam.
    void stop() { stop_.store(true, std::memory_order_relaxed); }
    bool stopping() const { return stop_.load(std::memory_order_relaxed); }
    // How far the read got, 0 … 100 (never going back).
    int percent() const { return static_cast<int>(done_.load(std::memory_order_relaxed) / 100); }
    // Moves the progress to `per_10k` ten-thousandths, unless it is
    // further already.
    void advance(std::uint32_t per_10k);

    // Called on the reading thread at every seam the read passes, before
    // the stop is looked at (set before the read starts): a test stops a
    // read at a chosen seam, or counts how closely its seams follow.
    std::function<void()> at_seam;

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint32_t> done_{0};  // in ten-thousandths
};

// The Control of the calling thread's reads while it lives; `total` is the
// size of the file in bytes, against which at() measures.
class Scope {
public:
    Scope(Control& c, std::uint64_t total);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Control* outer_;
    std::uint64_t outer_total_;
};

namespace detail {
struct Current {
    Control* control = nullptr;
    std::uint64_t total = 0;
};
inline thread_local Current current;
void reached(std::uint64_t pos);
void reached_fraction(double f);
bool told(std::uint64_t pos);
void checked(Control& c);
[[noreturn]] void stopped();
}  // namespace detail

// The reading stands at byte `pos` of the file.
inline void at(std::uint64_t pos) {
    if (detail::current.control) detail::reached(pos);
}
// The reading has done this share (0 … 1) of its work, for readers whose
// work is not measured in the file's bytes (the pages of a PDF).
inline void fraction(double f) {
    if (detail::current.control) detail::reached_fraction(f);
}
// at() for seams inside code that must not be thrown through (an image
// decoder of a C library): answers false, without throwing, once the read
// was asked to stop; the caller then fails its read and check() throws.
inline bool tell(std::uint64_t pos) { return !detail::current.control || detail::told(pos); }
// Only the stop: for seams that know no position.
inline void check() {
    if (Control* c = detail::current.control) detail::checked(*c);
}

}  // namespace vm::read_progress
