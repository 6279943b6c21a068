// Uncaught exceptions never end the program. Whatever escapes an event
// handler, slot or paint routine on the GUI thread (caught in
// `GuardedApplication::notify`, so nothing unwinds through Qt's event loop),
// ends a worker's job (`guarded`), or reaches std::terminate, comes to
// `handle_exception`, which
//   - counts it by kind (core/services/error_kinds.h: type and throw site),
//   - logs it the first MAX_LOG_SAME times as "Nieprzechwycony błąd",
//     then "Nieprzechwycony błąd (powtórzenie 2)" and "(powtórzenie 3)",
//   - echoes it on the standard error stream the process started with,
//   - runs the recovery on the GUI thread: the registered steps (a canvas
//     cancels its running command, the autosave saves) and the main window's
//     callback; one kind recovers at most once per RECOVERY_PAUSE, so an
//     error of every repaint does not repaint-fail-recover at full speed,
//   - and for a new kind opens the non-modal ErrorDialog on the next turn
//     of the event loop (or tells the open one about it).
// The handler never throws. A hard crash is left to core/services/fault_handler.h.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>

#include "core/services/error_kinds.h"
#include "core/services/throw_trace.h"

class QThreadPool;

namespace vm {
class ErrorDialog;
}

namespace vm::crash {

using error_kinds::MAX_LOG_SAME;

// Done once per process, in this order: missing standard streams replaced
// by the null device, the crash file opened with its start line and the
// fault handler enabled, the throw hook and the terminate handler
// installed, and "Uruchomienie programu" logged. The callback, when given,
// becomes the recovery callback, also on a repeated call. The start module
// calls it first thing, before the Qt application exists.
void install(std::function<void()> on_error = {});
// Sets or replaces the main window's recovery callback.
void set_on_error(std::function<void()> fn);

// A recovery step registered by a part of the program for as long as the
// returned object lives; steps run in the order of registration, before the
// main window's callback.
class RecoveryStep {
public:
    RecoveryStep() = default;
    explicit RecoveryStep(int id) : id_(id) {}
    RecoveryStep(RecoveryStep&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    RecoveryStep& operator=(RecoveryStep&& o) noexcept;
    ~RecoveryStep();
    RecoveryStep(const RecoveryStep&) = delete;
    RecoveryStep& operator=(const RecoveryStep&) = delete;

private:
    int id_ = 0;
};
[[nodiscard]] RecoveryStep add_recovery(std::function<void()> fn);

// Uncaught exceptions since start; the start module writes it into the
// run's last log entry.
int errors_count();

// The common handler behind every hook; `trace` is the stack at the throw.
void handle_exception(std::exception_ptr e, const throw_trace::Trace& trace);
void handle_exception(std::exception_ptr e);

// Work for another thread: errors that escape it are handled (and shown on
// the GUI thread) instead of ending the thread; the thread gets an
// alternate signal stack for the fault handler while it runs. A higher
// priority runs first among the pool's queued jobs.
std::function<void()> guarded(std::function<void()> fn);
void start_guarded(QThreadPool& pool, std::function<void()> fn, int priority = 0);

// The dialog currently open, or none.
ErrorDialog* open_dialog();

// The program's application: delivers every event inside a barrier.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vm::crash
