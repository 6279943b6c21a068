#include "tools/probe/ui/session.h"

#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <new>
#include <optional>
#include <string_view>
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "core/geom/num.h"
#include "core/services/errlog.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/desktop.h"
#include "tools/probe/gui_app.h"

namespace vm::probe::ui {

namespace {

std::string s(const QString& q) { return q.toStdString(); }

// Set by SIGTERM, SIGINT and SIGHUP: the run ends as after a failed step, so
// what the driver made (the window driver's temporary folder) goes with it.
// The event loop hears it from a timer; while a step keeps the loop busy (a
// paint of millions of objects, a save that waits) nothing would, and the
// driver would go on for as long, so the signal also wakes a thread of the
// run's own (StopWatch), which ends the process itself when the loop has
// not heard the stop STOP_GRACE_MS later.
volatile std::sig_atomic_t stop_requested = 0;
sem_t stop_signal;  // posted by the handler: one of the calls a handler may make
extern "C" void request_stop(int) {
    stop_requested = 1;
    ::sem_post(&stop_signal);
}
constexpr int STOP_POLL_MS = 50;
constexpr int STOP_GRACE_MS = 1000;
constexpr std::string_view STOPPED = "Przerwano na żądanie (sygnał).";

// The thread that ends the process on a stop the busy event loop does not
// hear: the front end's `forced` step (what the driver made goes), the
// reason on standard error, exit code 2, as the loop ends the run.
class StopWatch {
public:
    StopWatch(const std::atomic<bool>& heard, std::function<void()> forced)
        : heard_(heard), forced_(std::move(forced)), thread_([this] { watch(); }) {}
    ~StopWatch() {
        quit_ = true;
        ::sem_post(&stop_signal);
        thread_.join();
    }
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

private:
    void watch() {
        while (::sem_wait(&stop_signal) != 0)
            if (errno != EINTR) return;
        if (quit_) return;
        timespec until{};
        ::clock_gettime(CLOCK_REALTIME, &until);
        until.tv_sec += STOP_GRACE_MS / 1000;
        until.tv_nsec += (STOP_GRACE_MS % 1000) * 1'000'000L;
        if (until.tv_nsec >= 1'000'000'000L) {
            ++until.tv_sec;
            until.tv_nsec -= 1'000'000'000L;
        }
        // A second signal, or the end of the run, cuts the wait short.
        while (::sem_timedwait(&stop_signal, &until) != 0 && errno == EINTR) {}
        if (quit_ || heard_) return;
        if (forced_) forced_();
        const std::string line = std::string(STOPPED) + "\n";
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
        ::_exit(2);
    }

    const std::atomic<bool>& heard_;
    std::function<void()> forced_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};
// How often a step's `until` is looked at.
constexpr int UNTIL_POLL_MS = 10;

constexpr const char* BOX_KINDS[] = {"message", "text", "number", "item", "color"};

// Texts longer than this are recorded by their length: a copied drawing is
// clipboard JSON of any size.
constexpr qsizetype CLIP_TEXT_MAX = 2000;

}  // namespace

// Notes every dialog and message box as it is shown; once the run is over a
// modal one shown late is closed at once, so nothing waits for a user.
class DialogWatcher : public QObject {
public:
    explicit DialogWatcher(Session& s) : s_(s) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            if (auto* d = qobject_cast<QDialog*>(o)) {
                s_.dialogs_.emplace_back(d);
                s_.shown_.push_back(Json{{"kind", "dialog"}, {"title", d->windowTitle().toStdString()}});
                if (s_.finished_ && d->isModal()) QTimer::singleShot(0, d, &QDialog::reject);
            }
        }
        return false;
    }

private:
    Session& s_;
};

Session::Session(unsigned driver) : driver_(driver), pump_(std::make_unique<QObject>()) {
    boxes::testing::set_answerer([this](const boxes::Shown& shown) -> boxes::Answer {
        Json b = Json::object();
        b["kind"] = BOX_KINDS[static_cast<int>(shown.kind)];
        b["title"] = s(shown.title);
        b["text"] = s(shown.text);
        b["informative"] = s(shown.informative);
        b["details"] = s(shown.details);
        Json buttons = Json::array();
        for (const QString& t : shown.buttons) buttons.push_back(s(plain_text(t, false)));
        b["buttons"] = buttons;
        boxes::Answer a;
        const bool answered = !answers_.empty();
        if (answered) {
            const QueuedAnswer q = answers_.front();
            answers_.pop_front();
            if (shown.kind == boxes::Kind::Message)
                a = QString::fromStdString(q.button);
            else if (q.button != "cancel")
                a = q.text             ? QString::fromStdString(*q.text)
                    : q.button == "ok" ? shown.informative
                                       : QString::fromStdString(q.button);
        }
        // A message box closed without an answer presses its escape button.
        if (shown.kind == boxes::Kind::Message)
            b["answer"] = s(a ? *a : plain_text(shown.escape_button, false));
        else
            b["answer"] = a ? Json(s(*a)) : Json(nullptr);
        b["escaped"] = !answered;
        boxes_.push_back(std::move(b));
        return a;
    });
    desktop::testing::set_handler([this](const QUrl& url) {
        events_.push_back(Json::array({"desktop", "open_url", s(url.toString())}));
        return desktop_takes_;
    });
    watch_clipboard();
    auto* w = new DialogWatcher(*this);
    watcher_.reset(w);
    qApp->installEventFilter(w);
    set_event_error([this](std::exception_ptr e) { step_error(e); });
}

Session::~Session() {
    set_event_error({});
    qApp->removeEventFilter(watcher_.get());
    boxes::testing::set_answerer({});
    desktop::testing::set_handler({});
}

void Session::watch_clipboard() {
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) return;
    last_clip_ = c->text();
    QObject::connect(c, &QClipboard::dataChanged, pump_.get(), [this] {
        const QString t = QGuiApplication::clipboard()->text();
        if (t == last_clip_) return;
        last_clip_ = t;
        Json e = Json::array({"clipboard", "changed"});
        if (t.size() <= CLIP_TEXT_MAX)
            e.push_back(s(t));
        else
            e.push_back(Json{{"chars", t.size()}});
        events_.push_back(std::move(e));
    });
}

Json Session::take_extra() {
    Json e = std::move(extra_);
    extra_ = Json::object();
    return e;
}

Json Session::take_boxes() {
    Json b = std::move(boxes_);
    boxes_ = Json::array();
    return b;
}

Json Session::take_shown() {
    Json e = std::move(shown_);
    shown_ = Json::array();
    return e;
}

Json Session::take_events() {
    Json e = std::move(events_);
    events_ = Json::array();
    return e;
}

QWidget* Session::newest_dialog() const {
    for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it)
        if (*it && (*it)->isVisible()) return *it;
    return nullptr;
}

void Session::missing(const Step& st, const std::string& what) const {
    throw Missing("script line " + num::int_text(st.line.number) + ": " + what + " (" + st.line.text + ")");
}

QWidget* Session::place_widget(const std::string& name, const Step& st) {
    const Place* p = find_place(name, driver_);
    if (!p) missing(st, "no place \"" + name + "\" here");
    QWidget* w = p->widget ? p->widget(*this) : top();
    if (!w) missing(st, "the place \"" + name + "\" is not there now");
    return w;
}

Target Session::target(const std::string& spec, const Step& st) {
    std::string place = default_place();
    std::string selector = spec;
    const auto slash = spec.find('/');
    const std::string head = spec.substr(0, slash);
    if (find_place(head, driver_) || place.empty()) {
        place = head;
        selector = slash == std::string::npos ? std::string() : spec.substr(slash + 1);
    }
    const Place* p = find_place(place, driver_);
    if (!p) missing(st, "no place \"" + place + "\" here");
    QWidget* root = place_widget(place, st);
    const QList<QAction*> acts = p->actions ? p->actions(*this) : QList<QAction*>();
    auto t = resolve(root, acts, selector);
    if (!t) missing(st, "nothing matches \"" + selector + "\" in " + place);
    t->place = place;
    t->root = root;
    return *t;
}

void Session::step_error(std::exception_ptr e) {
    Json& errors = extra_["errors"];
    if (!errors.is_array()) errors = Json::array();
    errors.push_back(Json{{"type", errlog::exception_type(e)}, {"message", errlog::exception_message(e)}});
}

void Session::pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (clock.elapsed() < ms);
}

// ---- the run -------------------------------------------------------------
//
// Each step is played from a timer of the event loop. Before it acts, a
// single-shot timer is armed: when the step returns at once the timer is
// started again, so it fires after the step's own deferred work; when the
// step opens a modal dialog, a box or a menu, the timer fires inside that
// dialog's event loop and the script goes on in there. Two more turns of
// the loop pass before a record, for work deferred by deferred work. A step
// that waits for a state (`hold`) has its `until` looked at from a timer
// too, so whatever loop runs meanwhile (a modal dialog's) keeps running.

void Session::run(const std::vector<Step>& steps, std::function<void()> opening) {
    steps_ = &steps;
    if (!opening) {
        print_json(record(0, nullptr));
        std::fflush(stdout);
    }
    static const bool semaphore_made = ::sem_init(&stop_signal, 0, 0) == 0;
    std::optional<StopWatch> watch;
    if (semaphore_made) watch.emplace(stop_heard_, forced_stop_);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, request_stop);
    auto* stop = new QTimer(pump_.get());
    QObject::connect(stop, &QTimer::timeout, pump_.get(), [this] {
        if (!stop_requested) return;
        stop_heard_ = true;
        if (finished_) return;
        failure_ = std::make_exception_ptr(UserError(std::string(STOPPED)));
        finish();
    });
    stop->start(STOP_POLL_MS);
    if (opening)
        QTimer::singleShot(0, pump_.get(), [this, opening = std::move(opening)] { play(0, nullptr, opening, 0); });
    else
        QTimer::singleShot(0, pump_.get(), [this] { next(); });
    loop_.exec();
    close_leftovers();
    if (failure_) std::rethrow_exception(failure_);
}

void Session::after(int ms) {
    QTimer::singleShot(ms, pump_.get(), [this] {
        QTimer::singleShot(0, pump_.get(), [this] { QTimer::singleShot(0, pump_.get(), [this] { next(); }); });
    });
}

void Session::after_step(const Step* st, int ms) {
    if (!st || !st->def->until) {
        after(ms);
        return;
    }
    auto* poll = new QTimer(pump_.get());
    QElapsedTimer clock;
    clock.start();
    QObject::connect(poll, &QTimer::timeout, pump_.get(), [this, st, poll, clock, ms] {
        if (finished_) {
            poll->stop();
            return;
        }
        bool done = false;
        try {
            done = st->def->until(*st);
            if (!done && clock.elapsed() > UNTIL_MAX_MS)
                throw Missing("script line " + num::int_text(st->line.number) + ": still waiting after " +
                              num::int_text(UNTIL_MAX_MS / 1000) + " s (" + st->line.text + ")");
        } catch (...) {
            poll->stop();
            poll->deleteLater();
            failure_ = std::current_exception();
            finish();
            return;
        }
        if (!done) return;
        poll->stop();
        poll->deleteLater();
        after(ms);
    });
    poll->start(UNTIL_POLL_MS);
}

void Session::next() {
    if (finished_) return;
    try {
        if (has_pending_) {
            has_pending_ = false;
            Json rec;
            try {
                rec = record(pending_n_, pending_);
            } catch (const std::bad_alloc&) {
                // No memory left to describe the window (the driver's own
                // failure, not the window's): the step says so in a short
                // record and the script goes on.
                take_extra();
                Session::step_error(std::current_exception());
                rec = Json::object();
                rec["step"] = pending_n_;
                rec["line"] = pending_ ? Json(pending_->line.text) : Json(nullptr);
                rec["errors"] = take_extra()["errors"];
            }
            print_json(rec);
            std::fflush(stdout);
        }
    } catch (...) {
        failure_ = std::current_exception();
        finish();
        return;
    }
    if (index_ >= steps_->size() || end_requested_) {
        finish();
        return;
    }
    const Step& st = (*steps_)[index_++];
    const int n = static_cast<int>(index_);
    const int wait = st.def->after_ms ? st.def->after_ms(st) : 0;
    play(
        n, &st,
        [this, n, &st] {
            starting(n, st);
            st.def->play(*this, st);
        },
        wait);
}

void Session::play(int n, const Step* st, const std::function<void()>& act, int wait) {
    pending_ = st;
    pending_n_ = n;
    has_pending_ = true;
    auto fired = std::make_shared<bool>(false);
    auto* watchdog = new QTimer(pump_.get());
    watchdog->setSingleShot(true);
    const int level = QThread::currentThread()->loopLevel();
    QObject::connect(watchdog, &QTimer::timeout, pump_.get(), [this, st, watchdog, fired, level] {
        if (*fired) return;
        if (QThread::currentThread()->loopLevel() <= level) {
            // The step only let events through (a click does); it still acts.
            watchdog->start(1);
            return;
        }
        // The step waits in a modal dialog, a box or a menu: the script goes on in there.
        *fired = true;
        watchdog->deleteLater();
        after_step(st, 0);
    });
    watchdog->start(0);
    try {
        act();
    } catch (const Missing&) {
        failure_ = std::current_exception();
        finish();
        return;
    } catch (const UsageError&) {
        failure_ = std::current_exception();
        finish();
        return;
    } catch (const std::exception&) {
        step_error(std::current_exception());
    } catch (...) {
        failure_ = std::current_exception();
        finish();
        return;
    }
    if (!*fired) {
        // The step is done: its record comes after what it deferred.
        *fired = true;
        watchdog->stop();
        watchdog->deleteLater();
        after_step(st, wait);
    }
}

void Session::finish() {
    if (finished_) return;
    finished_ = true;
    close_leftovers();
    loop_.quit();
}

void Session::close_leftovers() {
    for (int i = 0; i < 50; ++i) {
        if (QWidget* p = QApplication::activePopupWidget()) {
            p->close();
            continue;
        }
        QWidget* m = QApplication::activeModalWidget();
        if (!m || m == top()) break;
        if (auto* d = qobject_cast<QDialog*>(m))
            d->reject();
        else
            m->close();
    }
}

}  // namespace vm::probe::ui
