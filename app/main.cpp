// The program's entry point: the program's identity, crash handling and the
// Qt message handler before the application exists, the Polish translation
// before any window, then the main window with the file named on the
// command line. Only a failure while the window is built is handled here
// (log, box, exit code 1); later errors go to the crash handling, which keeps
// the program running.
#include <QMessageBox>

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

#include "core/errlog.h"
#include "fileio/qt/svg/svg_reader.h"
#include "gui/crash.h"
#include "gui/i18n.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/program_start.h"
#include "gui/qt_log.h"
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

}  // namespace

int main(int argc, char** argv) {
    using namespace vm;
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
    try {
        window = build_window(std::move(path));
    } catch (const std::exception&) {
        errlog::log_exception(program_start::START_FAILED_LOG);
        QMessageBox::critical(nullptr, program_start::start_failure_title(),
                              program_start::start_failure_text(errlog::log_path()));
        return 1;
    }
    window->show();
    const int code = app.exec();
    window.reset();
    errlog::log_write(program_start::closing_line(crash::errors_count()));
    return code;
}
