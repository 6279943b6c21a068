// The running side of the window and dialog drivers, shared by both: it
// plays the steps from the event loop, so a step that opens a modal dialog,
// a message box or a menu leaves it running and the next steps act inside it;
// it answers the program's boxes (gui/widgets/boxes.h) from the queued
// `answer` steps, an unanswered box taking its escape button; it records the
// boxes shown, the links handed to the desktop (gui/widgets/desktop.h) and
// the clipboard's new texts; it finds places and targets (targets.h).
// A front end (`vmprobe window`, `vmprobe dialog`) builds what it drives and
// answers the record of each step.
#pragma once

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/services/errors.h"
#include "tools/probe/probe.h"
#include "tools/probe/ui/steps.h"
#include "tools/probe/ui/targets.h"

class QDialog;
class QWidget;

namespace vm::probe::ui {

// A place or selector that matches nothing: the run ends with exit 2 and
// the message names the line.
class Missing : public UserError {
public:
    using UserError::UserError;
};

// An answer queued by `answer BUTTON [TEXT]`.
struct QueuedAnswer {
    std::string button;
    std::optional<std::string> text;
};

class Session {
public:
    explicit Session(unsigned driver);
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    unsigned driver() const { return driver_; }

    // The top-level window the driver shows (the main window, the dialog).
    virtual QWidget* top() = 0;
    // The record of step `n`; `st` null for the opening (step 0).
    virtual Json record(int n, const Step* st) = 0;
    // The place a TARGET without one names (the dialog driver: "dialog");
    // empty when every TARGET must name its place.
    virtual std::string default_place() const { return {}; }
    // Step `n` is about to play (its input begins).
    virtual void starting(int n, const Step& st) {}

    // Prints the opening's record, plays the steps from the event loop and
    // prints one record per step; rethrows what ended the run. An `opening`
    // (what the driver does before the first step: a file opened) plays
    // from the event loop too, as step 0: a modal dialog that a timer of the
    // driven window opens meanwhile then runs the script inside its own
    // loop instead of waiting for a user.
    void run(const std::vector<Step>& steps, std::function<void()> opening = {});

    // The place's widget (null when the place is known but not there now)
    // and a TARGET resolved (targets.h); both throw Missing.
    Target target(const std::string& spec, const Step& st);
    QWidget* place_widget(const std::string& name, const Step& st);
    [[noreturn]] void missing(const Step& st, const std::string& what) const;

    // What the step adds to its record (dump, png, clipboard ...).
    Json& extra() { return extra_; }
    Json take_extra();
    // The boxes shown during the step, each {kind, title, text, informative,
    // details, buttons, answer, escaped}.
    Json take_boxes();
    // What left the driven window during the step: links handed to the
    // desktop ["desktop", "open_url", URL], new clipboard texts
    // ["clipboard", "changed", TEXT], and what front ends add.
    Json take_events();
    void event(Json e) { events_.push_back(std::move(e)); }
    // The dialogs (not boxes) shown during the step: {kind "dialog", title}.
    Json take_shown();

    // The run ends after the record of the step that calls this (the
    // driven window went).
    void end_run() { end_requested_ = true; }
    // Whether `st` is still the step being played: false once the script
    // went on without it (inside a modal loop the step opened) or ended.
    bool playing(const Step& st) const { return !finished_ && pending_ == &st; }

    void queue_answer(QueuedAnswer a) { answers_.push_back(std::move(a)); }

    // Whether the desktop takes the links handed to it (`desktop take|refuse`,
    // taken until told otherwise); a refused link is recorded all the same.
    void set_desktop_takes(bool takes) { desktop_takes_ = takes; }

    // The dialogs shown since the driver started, newest last (closed ones dropped).
    QWidget* newest_dialog() const;

    // Runs the event loop for `ms` of real time.
    static void pump(int ms);

    // What goes when a stop asked by a signal ends the process while a step
    // keeps the event loop busy (the run cannot unwind): called on another
    // thread, the driven window standing still.
    void on_forced_stop(std::function<void()> f) { forced_stop_ = std::move(f); }

    // A std::exception thrown by the step being played, by its own code or
    // by what its input set going in the driven window (an event handler, a
    // deferred refresh): it joins the step's record as an error
    // (`errors`: each {type, message}) and the script goes on. The run ends
    // only on the script's own faults (ui::Missing, UsageError).
    virtual void step_error(std::exception_ptr e);

protected:
    // Called once the run ends (normally or not): modal dialogs and menus
    // still open are closed.
    void close_leftovers();

private:
    void next();
    // Plays `act` as step `n` (`st` null for the opening) with the watchdog
    // that goes on inside a modal loop; its record comes `wait` ms after,
    // and once the step's `until` holds.
    void play(int n, const Step* st, const std::function<void()>& act, int wait);
    void after(int ms);
    void after_step(const Step* st, int ms);
    void finish();
    void watch_clipboard();

    unsigned driver_;
    const std::vector<Step>* steps_ = nullptr;
    std::size_t index_ = 0;
    const Step* pending_ = nullptr;
    int pending_n_ = 0;
    bool has_pending_ = false;  // a record is due (step 0 has no Step)
    bool finished_ = false;
    bool end_requested_ = false;
    std::atomic<bool> stop_heard_{false};  // the event loop heard a stop
    std::function<void()> forced_stop_;
    std::exception_ptr failure_;
    QEventLoop loop_;
    std::unique_ptr<QObject> pump_;     // owns the timers of the run
    std::unique_ptr<QObject> watcher_;  // the application's event filter
    Json extra_ = Json::object();
    Json boxes_ = Json::array();
    Json events_ = Json::array();
    Json shown_ = Json::array();
    std::deque<QueuedAnswer> answers_;
    bool desktop_takes_ = true;
    std::vector<QPointer<QWidget>> dialogs_;
    QString last_clip_;
    friend class DialogWatcher;
};

}  // namespace vm::probe::ui
