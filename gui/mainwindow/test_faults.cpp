/*
 * Turns the names in an environment variable into faults planted in the running program. Both
 * arm_start and arm go through arm_named, which splits the text with names, looks each name up in
 * the SWITCHES table and runs the entry's arm function if it belongs to that moment. The arm
 * functions only plant the fault, as an event filter, a zero timer, a replaced reader or a hook in
 * the reading or backup code, and it strikes later in the program's own course. arm_start has to
 * run before the window is built and arm after it, since each call skips the other's switches.
 */
#include "gui/mainwindow/test_faults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

#include "core/services/backup.h"
#include "core/services/path_utf8.h"
#include "gui/canvas/canvas.h"
#include "gui/cmdline/command_line.h"
#include "gui/crash.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/props/props_panel.h"
#include "gui/reading/file_read.h"

namespace vm::test_faults {

namespace {

// Throws once, at the first event the test picks, from inside the event's
// delivery (where the program's own handlers would throw).
class ThrowOnce : public QObject {
public:
    ThrowOnce(QObject* watched, std::function<bool(QEvent*)> picks, std::string message)
        : QObject(watched), picks_(std::move(picks)), message_(std::move(message)) {
        // The watched object is also the parent, so nobody has to keep a pointer to the filter: it
        // is deleted together with the widget it watches.
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!fired_ && picks_(e)) {
            // Set before the throw, since nothing after it would run; later events then pass
            // through and picks_ is not asked again.
            fired_ = true;
            throw std::runtime_error(message_);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<bool(QEvent*)> picks_;
    std::string message_;
    bool fired_ = false;
};

bool is_enter(QEvent* e) {
    // The type is checked before the cast, because only key events may be read as QKeyEvent.
    // Key_Enter is the keypad's key, Key_Return the main one.
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

using Arm = void (*)(MainWindow*);  // null for a switch armed at the start

// A switch armed on the built window, or (`at_start`) before the window is
// built, so that what the window does while it is built meets it too.
struct Switch {
    std::string_view name;
    Arm arm;
    bool at_start = false;
};

constexpr Switch SWITCHES[] = {
    {"paint",
     [](MainWindow* w) {
         new ThrowOnce(
             &w->canvas(), [](QEvent* e) { return e->type() == QEvent::Paint; },
             "błąd malowania rysunku na życzenie testu (VM_TEST_FAULT=paint)");
     }},
    {"command",
     [](MainWindow* w) {
         new ThrowOnce(&w->command_line(), is_enter, "błąd polecenia na życzenie testu (VM_TEST_FAULT=command)");
     }},
    {"worker",
     [](MainWindow* w) {
         // A zero timer fires once the event loop gets control, so the job starts after the arming
         // code has returned; with w as the context it does not fire if the window is gone by
         // then.
         QTimer::singleShot(0, w, [] {
             crash::start_guarded(*QThreadPool::globalInstance(), [] {
                 throw std::runtime_error("błąd w wątku roboczym na życzenie testu (VM_TEST_FAULT=worker)");
             });
         });
     }},
    {"qt-warning",
     [](MainWindow* w) {
         // The toolkit's own warning, through the program's message handler.
         QTimer::singleShot(0, w, [] {
             QFont f;
             f.setPointSizeF(-1.0);
         });
     }},
    {"slow-read",
     [](MainWindow*) {
         const char* gate = std::getenv(READ_GATE_ENV.data());
         // A variable set to an empty text counts as unset: reads are then slowed by SLOW_READ
         // (8000 ms) instead of waiting for a gate file.
         if (!gate || !*gate) {
             reading::testing::set_slow(SLOW_READ);
             return;
         }
         reading::testing::hold_reads_until(
             path_utf8::fs_path(gate),
             [](const std::filesystem::path& read, bool stopped) {
                 std::fprintf(stderr, "%s: odczyt „%s” %s\n", READ_GATE_ENV.data(),
                              path_utf8::utf8_path(read.filename()).c_str(),
                              stopped ? "przerwany przed otwarciem bramki" : "puszczony dalej");
             },
             [](const std::filesystem::path& read) {
                 std::fprintf(stderr, "%s: odczyt „%s” skończony\n", READ_GATE_ENV.data(),
                              path_utf8::utf8_path(read.filename()).c_str());
             });
     },
     true},
    {"props-memory",
     [](MainWindow* w) {
         // The page reads the selection, then finds no memory to show two
         // objects or more.
         w->props_panel().reader = [](Document& doc, const std::vector<int>& ids) {
             std::vector<EntityPtr> sel = panels::read_selection(doc, ids);
             if (sel.size() >= 2) throw std::bad_alloc();
             return sel;
         };
     }},
    {"hold-save",
     [](MainWindow*) {
         const char* hold = std::getenv(SAVE_HOLD_ENV.data());
         if (!hold || !*hold) return;
         // The path is converted once, when the switch is armed, but the file is looked for at
         // each save, so a test may create it long after the start.
         backup::testing::set_fault_hook([hold = path_utf8::fs_path(hold)](backup::testing::Step step, std::uint64_t) {
             // The thumbnail cache saves from the pool's threads: never held.
             const QCoreApplication* app = QCoreApplication::instance();
             if (step != backup::testing::Step::Replace || !app || QThread::currentThread() != app->thread()) return 0;
             // The error_code overload reports a failed lookup through ec, where the other one
             // would throw out of the middle of a save.
             std::error_code ec;
             if (!std::filesystem::exists(hold, ec)) return 0;
             std::fprintf(stderr, "%s: zapis czeka\n", SAVE_HOLD_ENV.data());
             while (std::filesystem::exists(hold, ec)) QThread::msleep(20);
             std::fprintf(stderr, "%s: zapis idzie dalej\n", SAVE_HOLD_ENV.data());
             return 0;
         });
     },
     true},
    {"write",
     [](MainWindow*) {
         backup::testing::set_fault_hook(
             [](backup::testing::Step step, std::uint64_t) { return step == backup::testing::Step::Write ? ENOSPC : 0; });
     },
     true},
};

}  // namespace

// Only plain spaces are trimmed, and those inside a name stay: " paint, ,a b " gives "paint" and
// "a b". Leading spaces are never collected, trailing ones are cut in flush.
std::vector<std::string> names(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        while (!cur.empty() && cur.back() == ' ') cur.pop_back();
        if (!cur.empty()) out.push_back(cur);
        cur.clear();
    };
    for (char c : text) {
        if (c == ',') flush();
        else if (c != ' ' || !cur.empty()) cur += c;
    }
    // The last name has no comma after it, so it is still in cur here.
    flush();
    return out;
}

namespace {

// The named switches of one moment; `window` is null before the window exists.
void arm_named(MainWindow* window) {
    const char* text = std::getenv(ENV.data());
    if (!text) return;
    for (const std::string& name : names(text)) {
        const Switch* found = nullptr;
        for (const Switch& s : SWITCHES)
            if (s.name == name) found = &s;
        if (!found) {
            // Said once, when the window is armed.
            if (window) std::fprintf(stderr, "%s: nieznany przełącznik „%s” — pominięty\n", ENV.data(), name.c_str());
        } else if (found->at_start == !window) {
            // The condition pairs a null window with at_start switches and a built window with the
            // rest, so a switch is armed in one of the two calls. A name listed twice is armed
            // twice.
            found->arm(window);
        }
    }
}

}  // namespace

void arm_start() { arm_named(nullptr); }

void arm(MainWindow& window) { arm_named(&window); }

}  // namespace vm::test_faults
