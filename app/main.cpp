// The program's entry point: the program's identity, crash handling and the
// Qt message handler before the application exists, the Polish translation
// before any window, then the main window with the file named on the
// command line. Only a failure while the window is built is handled here
// (log, box and standard error, exit code 1); later errors go to the crash
// handling, which keeps the program running.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <shobjidl.h>
#endif

#include "core/services/errlog.h"
#include "fileio/qt/svg/svg_reader.h"
#include "gui/crash.h"
#include "gui/halvern/net.h"
#include "gui/i18n.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/program_start.h"
#include "gui/mainwindow/test_faults.h"
#include "gui/qt_log.h"
#include "gui/widgets/boxes.h"
#include "render/fonts.h"

namespace {

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// Tests of the start failure set VM_TEST_BROKEN_WINDOW=1: the window's
// construction then fails as a real failure would.
std::unique_ptr<vm::MainWindow> build_window(std::optional<std::filesystem::path> path) {
    if (env("VM_TEST_BROKEN_WINDOW").value_or("") == "1")
        throw std::runtime_error("okno zepsute na życzenie testu (VM_TEST_BROKEN_WINDOW)");
    return std::make_unique<vm::MainWindow>(std::move(path));
}

// A window that could not be built: logged, told in a box and on standard
// error, exit code 1. The log never throws; when it could not be written
// (a data folder that cannot be made) the box tells why instead of naming
// a log file.
int start_failed(std::exception_ptr error) {
    const auto logged = vm::errlog::log_exception(vm::program_start::START_FAILED_LOG, error);
    const QString text =
        logged ? vm::program_start::start_failure_text(*logged) : vm::program_start::start_failure_text_unlogged(error);
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    vm::boxes::critical(nullptr, vm::program_start::start_failure_title(), text);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vm;
    program_start::ignore_file_size_signal();
    program_start::set_identity();
    if (const auto line = program_start::missing_display(&env)) {
        std::fprintf(stderr, "%s\n", line->c_str());
        return 1;
    }
#ifdef _WIN32
    // The taskbar groups the program's windows under its own identity; a
    // failure only loses that grouping.
    SetCurrentProcessExplicitAppUserModelID(L"Halvern.Vellomar");
#endif
    crash::install();
    qt_log::install_qt_log();
    crash::GuardedApplication app(argc, argv);
    app.setApplicationName(QString::fromUtf8(program_start::APP_NAME.data()));
    app.setApplicationVersion(QString::fromUtf8(program_start::APP_VERSION.data()));
    app.setOrganizationName("Halvern");
    app.setWindowIcon(program_start::app_icon());
    // The model's texts and laser letters need the toolkit's fonts; SVG files
    // need its XML reader.
    fonts::install();
    svg::install();
    i18n::install(&app);

    std::optional<std::filesystem::path> path;
    if (argc > 1) path = std::filesystem::path(argv[1]);  // further arguments are not used
    std::unique_ptr<MainWindow> window;
    test_faults::arm_start();
    try {
        window = build_window(std::move(path));
    } catch (const std::exception&) {
        return start_failed(std::current_exception());
    }
    test_faults::arm(*window);
    window->show();
    const int code = app.exec();
    // No request to the maker's site outlives the window: a slow server
    // never holds up the end.
    halvern::net::shutdown();
    window.reset();
    errlog::log_write(program_start::closing_line(crash::errors_count()));
    return code;
}
