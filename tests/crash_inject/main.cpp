// Fault injection for the crash handling: runs the program's hooks as the
// program does (GuardedApplication, crash::install, the Polish catalogue) and
// raises one kind of failure, then prints what the handling did as one JSON
// line. The tests run it with QT_QPA_PLATFORM=offscreen and OSTRV_DATA in a
// temporary folder.
//
//   vmcrashinject paint N     a widget whose every paint throws, repainted N times
//   vmcrashinject sites       one error type thrown from two places (A, B, A)
//   vmcrashinject worker      a pool job that throws
//   vmcrashinject hang        two named threads; waits for a signal after "ready"
//   vmcrashinject fault       a worker thread writes through a null pointer
//   vmcrashinject terminate   an unguarded thread lets an exception escape
//   vmcrashinject early       an error handled before the Qt application exists
//   vmcrashinject streams     started without standard streams: writes go nowhere
//                             (the answer goes to streams.json in the data folder)
//   vmcrashinject cancel      the text of a message box's standard Cancel button
//   vmcrashinject start       the program's start with its data folder: the
//                             crash file, the log, the recent list; prints
//                             the note the main window would show (a hang
//                             ends by SIGALRM after 30 s; the file-size
//                             signal is ignored, so a size limit acts as a
//                             full disk)
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <latch>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/geom/num.h"
#include "core/services/own_files.h"
#include "core/services/recent.h"
#include "gui/crash.h"
#include "gui/error_dialog.h"
#include "gui/i18n.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace vm;

std::atomic<int> recoveries{0};
QElapsedTimer since_start;
std::atomic<int> recoveries_off_gui{0};

void on_error() {
    ++recoveries;
    if (qApp && QThread::currentThread() != qApp->thread()) ++recoveries_off_gui;
}

// Lets the queued steps (recovery of a worker's error, the dialog) run: the
// loop turns until a call queued behind them has run, for queued calls run
// in order.
void run_queued() {
    bool reached = false;
    QMetaObject::invokeMethod(
        qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    QElapsedTimer t;
    t.start();
    while (!reached && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

int dialogs() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<ErrorDialog*>(w) && w->isVisible()) ++n;
    return n;
}

Json summary() {
    Json j;
    j["count"] = crash::errors_count();
    j["recoveries"] = recoveries.load();
    j["recoveries_off_gui"] = recoveries_off_gui.load();
    j["dialogs"] = dialogs();
    ErrorDialog* d = crash::open_dialog();
    j["more"] = d ? d->more() : -1;
    j["ms"] = since_start.elapsed();
    return j;
}

class FailingWidget : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        // Another number in every message: still one kind of error.
        throw std::runtime_error("malowanie nr " + num::int_text(paints));
    }
};

int paint(int n) {
    FailingWidget w;
    w.resize(200, 100);
    w.show();
    run_queued();
    for (int i = 0; i < n; ++i) {
        w.repaint();
        run_queued();
    }
    run_queued();
    Json j = summary();
    j["paints"] = w.paints;
    std::cout << j.dump() << std::endl;
    return 0;
}

__attribute__((noinline)) void fail_at_a() { throw std::runtime_error("miejsce A"); }
__attribute__((noinline)) void fail_at_b() { throw std::runtime_error("miejsce B"); }

class Target : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Type(QEvent::User + 1)) fail_at_a();
        if (e->type() == QEvent::Type(QEvent::User + 2)) fail_at_b();
        return QObject::event(e);
    }
};

int sites() {
    Target t;
    // All three before the loop turns: one dialog, for the first one.
    for (int type : {1, 2, 1}) {
        QEvent e(QEvent::Type(QEvent::User + type));
        QApplication::sendEvent(&t, &e);
    }
    run_queued();
    std::cout << summary().dump() << std::endl;
    return 0;
}

int worker() {
    std::atomic<bool> ran{false};
    crash::start_guarded(*QThreadPool::globalInstance(), [&] {
        ran = true;
        throw std::logic_error("błąd w wątku roboczym");
    });
    QThreadPool::globalInstance()->waitForDone();
    run_queued();
    Json j = summary();
    j["ran"] = ran.load();
    std::cout << j.dump() << std::endl;
    return 0;
}

std::mutex forever_mu;
std::condition_variable forever_cv;
// Counted down by each sleeper once it carries its name (under the lock it
// lets go only in its wait).
std::latch named{2};

void sleeper(const char* name) {
    pthread_setname_np(pthread_self(), name);
    std::unique_lock lock(forever_mu);
    named.count_down();
    forever_cv.wait(lock, [] { return false; });
}

int hang() {
    std::thread a(sleeper, "vm-pracownik-1");
    std::thread b(sleeper, "vm-pracownik-2");
    a.detach();
    b.detach();
    // Both named; the lock is free again only once each has let it go in its
    // wait, where the fault handler is to find them.
    named.wait();
    { const std::lock_guard waiting(forever_mu); }
    std::cout << "ready " << ::getpid() << std::endl;
    for (;;) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

int fault() {
    std::thread t([] {
        pthread_setname_np(pthread_self(), "vm-awaria");
        volatile int* p = nullptr;
        *p = 1;
    });
    t.join();
    return 0;
}

int terminate_mode() {
    std::thread t([] { throw std::runtime_error("poza barierą"); });
    t.join();
    return 0;
}

int streams() {
    try {
        throw std::runtime_error("bez konsoli");
    } catch (const std::runtime_error&) {
        crash::handle_exception(std::current_exception());  // echoes on the missing stream
    }
    std::cout << "na wyjście" << std::endl;
    std::cerr << "na wyjście błędów" << std::endl;
    Json j = summary();
    j["cout_good"] = bool(std::cout);
    j["cerr_good"] = bool(std::cerr);
    j["fd1"] = ::fcntl(1, F_GETFD) != -1;
    j["fd2"] = ::fcntl(2, F_GETFD) != -1;
    const char* data = std::getenv("OSTRV_DATA");
    std::ofstream(std::string(data ? data : ".") + "/streams.json") << j.dump() << "\n";
    return 0;
}

int cancel() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Cancel | QMessageBox::Save);
    QDialogButtonBox bar(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    Json j;
    j["installed"] = i18n::install();
    j["message_box"] = box.button(QMessageBox::Cancel)->text().toStdString();
    j["button_box"] = bar.button(QDialogButtonBox::Cancel)->text().toStdString();
    std::cout << j.dump() << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "vmcrashinject paint N | sites | worker | hang | fault | terminate | early | streams | cancel\n";
        return 1;
    }
    const std::string mode = argv[1];
    since_start.start();
    if (mode == "start") {
        ::alarm(30);
        ::signal(SIGXFSZ, SIG_IGN);
    }
    if (mode == "streams") {
        ::close(1);
        ::close(2);
    }
    crash::install(on_error);
    bool early_translation = false;
    if (mode == "early") {
        early_translation = i18n::install();
        try {
            throw std::runtime_error("przed aplikacją");
        } catch (const std::runtime_error&) {
            crash::handle_exception(std::current_exception());
        }
    }
    crash::GuardedApplication app(argc, argv);
    i18n::install(&app);
    if (mode == "paint") return paint(argc > 2 ? num::parse_int(argv[2]).value_or(10) : 10);
    if (mode == "sites") return sites();
    if (mode == "worker") return worker();
    if (mode == "hang") return hang();
    if (mode == "fault") return fault();
    if (mode == "terminate") return terminate_mode();
    if (mode == "cancel") return cancel();
    if (mode == "streams") return streams();
    if (mode == "start") {
        recent::RecentFiles list;
        list.add("/tmp/rysunek.dxf");
        Json j;
        j["note"] = own_files::unwritable_note();
        j["recent"] = list.recent().size();
        std::cout << j.dump() << std::endl;
        return 0;
    }
    if (mode == "early") {
        run_queued();
        Json j = summary();
        j["translation_before_app"] = early_translation;
        std::cout << j.dump() << std::endl;
        return 0;
    }
    std::cerr << "unknown mode\n";
    return 1;
}
