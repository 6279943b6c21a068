// The window driver (`vmprobe window`): the real main window, driven by the
// shared script core (tools/probe/ui/) with the places, record fields,
// recorded signals and steps of the window, each registered from a small
// file of its own in this folder (docs/ARCHITECTURE.md, "The window driver").
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/mainwindow/main_window.h"
#include "tools/probe/canvas/driver.h"
#include "tools/probe/ui/session.h"
#include "tools/probe/window/timing.h"

namespace vm::probe::window {

class WindowSession : public ui::Session {
public:
    // `timing`: the step timing of --timing, made before the window (it
    // times the opening from the process's start), or null.
    explicit WindowSession(MainWindow& w, StepTiming* timing = nullptr);
    ~WindowSession() override;

    QWidget* top() override { return &win_; }
    Json record(int n, const ui::Step* st) override;
    void starting(int n, const ui::Step& st) override;
    // Recorded, then handled as the program's own barrier handles it
    // (gui/crash.h: logged, the window recovers, the error dialog shown), so
    // the window goes on from the state the program would be in.
    void step_error(std::exception_ptr e) override;
    StepTiming* timing() const { return timing_; }

    MainWindow& window() { return win_; }
    // The canvas driver acting on the active tab's canvas.
    CanvasDriver& canvas_driver();

private:
    MainWindow& win_;
    std::unique_ptr<QObject> context_;  // of the recorded signals' connections
    std::unique_ptr<CanvasDriver> canvas_;
    StepTiming* timing_;
};

// A key of the per-step record after `step` and `line`, in rank order; a
// field whose function answers nothing is left out of that record (a place
// that does not exist yet answers nothing).
struct Field {
    std::string key;
    int rank = 0;
    std::function<std::optional<Json>(WindowSession&)> value;
};
bool register_field(Field f);

// A place's recorded signals: `connect` wires them once the window is
// built, with `context` as the connections' context object (it goes with the
// session), each sent as [signal, args...] (a list of entities as its count);
// the record shows it as [place, signal, args...].
using Emit = std::function<void(Json)>;
struct Signals {
    std::string place;
    std::function<void(MainWindow&, QObject* context, const Emit&)> connect;
};
bool register_signals(Signals s);

// The window of a session (places and steps of the window driver).
MainWindow& window_of(ui::Session& s);

}  // namespace vm::probe::window

#define VM_WINDOW_FIELD(...) \
    static const bool VM_PROBE_CONCAT(vm_window_field_, __COUNTER__) = ::vm::probe::window::register_field(__VA_ARGS__)
#define VM_WINDOW_SIGNALS(...)                                           \
    static const bool VM_PROBE_CONCAT(vm_window_signals_, __COUNTER__) = \
        ::vm::probe::window::register_signals(__VA_ARGS__)
