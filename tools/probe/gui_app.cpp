#include "tools/probe/gui_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QtGlobal>

#include "core/geom/num.h"
#include "gui/widgets/screen_area.h"

namespace vm::probe {

namespace {

// Without a login session (CI, root in a container) XDG_RUNTIME_DIR is
// unset, and Qt prints a warning on every start before it falls back to
// /tmp/runtime-<user>. The probe's output is read by scripts and tests, so it
// names that same private folder itself; one that exists but is not ours and
// private is left to Qt, which then says so.
void ensure_runtime_dir() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const std::string dir = "/tmp/runtime-vmprobe-" + num::int_text(static_cast<long long>(::getuid()));
    ::mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0077) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir));
}

// The offscreen platform says on every window that it cannot do what only a
// desktop does (raise, grab the keyboard, size hints); the drivers' error
// output keeps to what matters.
QtMessageHandler previous_handler = nullptr;

void quiet_handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (type == QtWarningMsg && msg.startsWith("This plugin does not support")) return;
    if (previous_handler)
        previous_handler(type, ctx, msg);
    else
        std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
}

}  // namespace

void prepare_environment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ensure_runtime_dir();
    static const bool quiet = [] {
        previous_handler = qInstallMessageHandler(quiet_handler);
        return true;
    }();
    (void)quiet;
}

namespace {
int app_argc = 1;
char app_name[] = "vmprobe";
char* app_argv[] = {app_name, nullptr};
QCoreApplication* the_app = nullptr;
std::function<void(std::exception_ptr)> event_error;

// Delivers every event inside a barrier while a session takes what escapes,
// as the program's application does (crash::GuardedApplication): the
// toolkit cannot unwind an exception through its event loop and would end
// the run with SIGABRT, taking the records of the steps after it along.
class DriverApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception&) {
            if (!event_error) throw;
            event_error(std::current_exception());
            return false;
        }
    }
};
}  // namespace

void ensure_gui_app() {
    if (QCoreApplication::instance()) return;  // a widgets application made first serves as well
    prepare_environment();
    the_app = new QGuiApplication(app_argc, app_argv);
}

void ensure_widgets_app() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    prepare_environment();
    the_app = new DriverApplication(app_argc, app_argv);
}

void set_event_error(std::function<void(std::exception_ptr)> handler) { event_error = std::move(handler); }

void end_app() {
    // Ended while main still runs: left to the statics at exit, the
    // application would go after Qt's own per-thread font caches and input
    // devices, and those caches would never be freed.
    delete the_app;
    the_app = nullptr;
}

namespace {
std::pair<int, int> parse_size(const std::optional<std::string>& s, std::string_view name) {
    const auto x = s->find('x');
    const auto w = x == std::string::npos ? std::nullopt : num::parse_int(s->substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : num::parse_int(s->substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1 || *w > 20000 || *h > 20000)
        throw UsageError("bad --" + std::string(name) + ": " + *s);
    return {static_cast<int>(*w), static_cast<int>(*h)};
}
}  // namespace

bool apply_screen_option(const Args& a) {
    const auto s = a.option("screen");
    std::pair<int, int> size = DEFAULT_SCREEN;
    if (s)
        size = parse_size(s, "screen");
    else if (QGuiApplication::platformName() != "offscreen")
        return false;
    screen_area::testing::set_area(QRect(0, 0, size.first, size.second));
    return true;
}

std::pair<int, int> size_option(const Args& a, std::pair<int, int> fallback) {
    const auto s = a.option("size");
    if (!s) return fallback;
    return parse_size(s, "size");
}

}  // namespace vm::probe
