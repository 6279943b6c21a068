#include "gui/crash.h"

#include <fcntl.h>
#include <unistd.h>

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "core/services/errlog.h"
#include "core/services/fault_handler.h"
#include "gui/error_dialog.h"
#include "gui/toolkit_info.h"

namespace vm::crash {

namespace {

struct Pending {
    std::exception_ptr e;
    throw_trace::Trace trace;
};

// The crash state of the process. Counting has its own lock (Kinds); this
// lock guards the callbacks and the queue. The dialog is touched on the GUI
// thread only.
struct State {
    std::mutex mu;
    bool installed = false;
    bool had_stderr = true;
    std::function<void()> on_error;
    std::map<int, std::function<void()>> steps;
    int next_step = 1;
    std::vector<Pending> pending;
    error_kinds::Kinds kinds;
    QPointer<ErrorDialog> dialog;
};

State& state() {
    static State s;
    return s;
}

bool fd_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A windowed program may start without standard streams; writes to them
// then go to the null device instead of failing.
void replace_missing_streams(State& s) {
    for (int fd : {1, 2}) {
        if (fd_open(fd)) continue;
        if (fd == 2) s.had_stderr = false;
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) continue;
        if (null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

void write_stderr(const std::string& text) {
    if (!state().had_stderr) return;
    std::string s = text + "\n";
    std::string_view rest = s;
    while (!rest.empty()) {
        const ssize_t n = ::write(2, rest.data(), rest.size());
        if (n <= 0) return;  // an unwritable stream is ignored
        rest.remove_prefix(std::size_t(n));
    }
}

void run_recovery() {
    std::vector<std::function<void()>> todo;
    {
        State& s = state();
        std::lock_guard lock(s.mu);
        for (auto& [id, fn] : s.steps) todo.push_back(fn);
        if (s.on_error) todo.push_back(s.on_error);
    }
    for (auto& fn : todo) {
        try {
            fn();
        } catch (...) {  // barrier: a failing recovery leaves the rest of the handling in place
        }
    }
}

bool on_gui_thread(QCoreApplication* app) { return app && QThread::currentThread() == app->thread(); }

void show_pending() {
    State& s = state();
    std::vector<Pending> queue;
    {
        std::lock_guard lock(s.mu);
        queue.swap(s.pending);
    }
    if (queue.empty()) return;
    if (s.dialog && s.dialog->isVisible()) {
        s.dialog->add_more(int(queue.size()));
        return;
    }
    auto* dlg = new ErrorDialog(queue.front().e, queue.front().trace, QApplication::activeWindow());
    // An error before any window is active (the first paint) leaves the dialog
    // without a parent; it must not keep the program running once the main
    // window is closed.
    dlg->setAttribute(Qt::WA_QuitOnClose, false);
    if (queue.size() > 1) dlg->add_more(int(queue.size() - 1));
    QObject::connect(dlg, &QDialog::finished, dlg, [dlg] {
        State& st = state();
        if (st.dialog == dlg) st.dialog = nullptr;
        dlg->deleteLater();
    });
    s.dialog = dlg;
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
}

void on_terminate() {
    if (std::exception_ptr e = std::current_exception()) handle_exception(e);
    // Nothing can go on from here; the fault handler leaves the stacks.
    std::abort();
}

}  // namespace

void install(std::function<void()> on_error) {
    State& s = state();
    if (on_error) set_on_error(std::move(on_error));
    {
        std::lock_guard lock(s.mu);
        if (s.installed) return;
        s.installed = true;
    }
    replace_missing_streams(s);
    // The description in the crash file's start line names the toolkit too.
    toolkit_info::describe_for_log();
    try {
        fault_handler::enable(errlog::crash_path(), errlog::session_header());
    } catch (const std::exception&) {  // no data folder: the program runs without a crash file
    }
    throw_trace::enable_hook();
    std::set_terminate(on_terminate);
    errlog::log_write("Uruchomienie programu", "INFO");
}

void set_on_error(std::function<void()> fn) {
    State& s = state();
    std::lock_guard lock(s.mu);
    s.on_error = std::move(fn);
}

RecoveryStep& RecoveryStep::operator=(RecoveryStep&& o) noexcept {
    if (this != &o) {
        RecoveryStep gone(id_);
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

RecoveryStep::~RecoveryStep() {
    if (!id_) return;
    State& s = state();
    std::lock_guard lock(s.mu);
    s.steps.erase(id_);
}

RecoveryStep add_recovery(std::function<void()> fn) {
    State& s = state();
    std::lock_guard lock(s.mu);
    const int id = s.next_step++;
    s.steps.emplace(id, std::move(fn));
    return RecoveryStep(id);
}

int errors_count() { return state().kinds.count(); }

void handle_exception(std::exception_ptr e) { handle_exception(e, throw_trace::of(e)); }

void handle_exception(std::exception_ptr e, const throw_trace::Trace& trace) {
    try {
        State& s = state();
        const std::string type = errlog::exception_type(e);
        // The key needs the four innermost frames; inlined calls only add frames.
        throw_trace::Trace head;
        head.pcs.assign(trace.pcs.begin(), trace.pcs.begin() + std::ptrdiff_t(std::min<std::size_t>(trace.pcs.size(), 4)));
        const error_kinds::Occurrence o = s.kinds.record(error_kinds::error_key(type, throw_trace::describe(head)));
        if (o.n <= MAX_LOG_SAME) {
            std::string place = "Nieprzechwycony błąd";
            if (o.n > 1) place += " (powtórzenie " + num::int_text(o.n) + ")";
            errlog::log_exception(place, e, trace);
        }
        write_stderr(errlog::format_exception(e, trace));
        QCoreApplication* app = QCoreApplication::instance();
        if (o.recover) {
            // The recovery touches widgets: a worker's error recovers on the GUI thread.
            if (!app || on_gui_thread(app)) run_recovery();
            else QMetaObject::invokeMethod(app, [] { run_recovery(); }, Qt::QueuedConnection);
        }
        if (o.n == 1 && qobject_cast<QApplication*>(app)) {
            {
                std::lock_guard lock(s.mu);
                s.pending.push_back({e, trace});
            }
            QMetaObject::invokeMethod(app, [] { show_pending(); }, Qt::QueuedConnection);
        }
    } catch (...) {  // barrier: the handler never throws; the default handling prints what it can
        try {
            write_stderr("Błąd w obsłudze błędu: " + errlog::exception_type(std::current_exception()) + ": " +
                         errlog::exception_message(std::current_exception()));
        } catch (...) {  // barrier: nothing more can be done
        }
    }
}

std::function<void()> guarded(std::function<void()> fn) {
    return [fn = std::move(fn)] {
        fault_handler::ThreadAltStack alt;
        try {
            fn();
        } catch (...) {  // barrier: an error never ends a worker unreported
            handle_exception(std::current_exception());
        }
    };
}

void start_guarded(QThreadPool& pool, std::function<void()> fn, int priority) {
    pool.start(guarded(std::move(fn)), priority);
}

ErrorDialog* open_dialog() { return state().dialog.data(); }

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {  // barrier: an exception must never unwind through Qt's event loop
        handle_exception(std::current_exception());
        return false;
    }
}

}  // namespace vm::crash
