// vmprobe window IN|none SCRIPT|- [--size WxH] [--screen WxH] [--data DIR]
// [--set KEY=JSON]... [--timing]: the real main window, offscreen unless
// QT_QPA_PLATFORM names another platform, after the program's start-up
// services that make sense without a user (identity, fonts, the SVG reader,
// the Polish texts), driven by a script; one JSON line per step
// (docs/ARCHITECTURE.md, "The window driver"). The window stands on a screen
// of --screen (offscreen: 1920 × 1080 unless given); without --size it takes
// its own first size. --timing: each step's frames and idle time from its input.
// The step `crash` ends the process as a crash does, so it needs --data.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include <QApplication>
#include <QSettings>
#include <QUndoStack>

#include "core/services/json_in.h"
#include "gui/canvas/canvas.h"
#include "gui/halvern/site.h"
#include "gui/i18n.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/program_start.h"
#include "gui/mainwindow/test_faults.h"
#include "gui/widgets/screen_area.h"
#include "render/fonts.h"
#include "tools/probe/convert.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"
#include "tools/probe/ui/settings.h"
#include "tools/probe/ui/steps.h"
#include "tools/probe/window/session.h"

namespace vm::probe {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view NO_SITE = "http://127.0.0.1:9";

// The data folder and settings store of the run: a temporary folder removed
// at exit, or the folder of --data, kept.
class RunFolder {
public:
    explicit RunFolder(const std::optional<std::string>& keep) {
        if (keep) {
            root_ = fs::absolute(*keep);
        } else {
            std::string tmpl = (fs::temp_directory_path() / "vmprobe-window-XXXXXX").string();
            if (!::mkdtemp(tmpl.data())) throw UserError("Nie można utworzyć folderu tymczasowego.");
            root_ = tmpl;
            temporary_ = true;
        }
        std::error_code ec;
        fs::create_directories(data(), ec);
        fs::create_directories(config(), ec);
        if (ec) throw UserError("Nie można utworzyć folderu: " + root_.string());
    }
    ~RunFolder() { remove(); }
    // The temporary folder goes (a kept one stays).
    void remove() const {
        std::error_code ec;
        if (temporary_) fs::remove_all(root_, ec);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    fs::path data() const { return root_ / "data"; }
    fs::path config() const { return root_ / "config"; }
    // The parts library of the run, so a run never writes beside the program.
    fs::path library() const { return root_ / "library"; }

private:
    fs::path root_;
    bool temporary_ = false;
};

struct Setting {
    std::string key;
    Json value;
};

std::vector<Setting> set_options(const Args& a) {
    std::vector<Setting> out;
    for (const std::string& kv : a.options("set")) {
        const auto eq = kv.find('=');
        if (eq == std::string::npos || eq == 0) throw UsageError("--set needs KEY=JSON: " + kv);
        auto v = json_in::parse(kv.substr(eq + 1));
        if (!v) throw UsageError("--set needs a JSON value: " + kv);
        out.push_back({kv.substr(0, eq), std::move(*v)});
    }
    return out;
}

// A drawing in JSON goes into the first tab as the open flow puts a file there.
void put_into_first_tab(MainWindow& w, std::unique_ptr<Document> doc) {
    w.undo().clear();
    w.canvas().selected.clear();
    w.doc().replace_contents(*doc);
    w.canvas().fit();
    w.update_tab_label(w.tab());
}

int run_window(Args& a) {
    if (a.size() != 2) throw UsageError("needs IN and SCRIPT");
    const auto [width, height] = size_option(a, {WINDOW_W, WINDOW_H});
    const auto settings = set_options(a);
    const auto steps = ui::parse(read_input(a.at(1)), ui::WINDOW);
    // What a crash leaves behind is only worth something in a folder that stays.
    for (const ui::Step& st : steps)
        if (st.def->name == "crash" && !a.option("data")) throw UsageError("crash needs --data DIR");
    const std::string in = a.at(0);

    RunFolder folder(a.option("data"));
    ::setenv("OSTRV_DATA", folder.data().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.config().c_str(), 1);
    program_start::ignore_file_size_signal();
    program_start::set_identity();
    fonts::install();
    ensure_widgets_app();
    apply_screen_option(a);
    QCoreApplication::setApplicationName(QString::fromUtf8(program_start::APP_NAME.data()));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(program_start::APP_VERSION.data()));
    QCoreApplication::setOrganizationName("Halvern");
    QApplication::setQuitOnLastWindowClosed(false);  // the script goes on after `close`
    i18n::install(qApp);
    for (const auto fmt : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(fmt, QSettings::UserScope, QString::fromStdString(folder.config().string()));
    {
        const auto store = ui::program_settings();
        store->setValue("lib_dir", QString::fromStdString(folder.library().string()));
        for (const Setting& s : settings) store->setValue(QString::fromStdString(s.key), ui::json_variant(s.value));
        store->sync();
    }

    // The window's update check asks a closed local port, never the maker's site.
    {
        halvern::Site local = halvern::site();
        local.base = QString::fromUtf8(NO_SITE.data(), static_cast<qsizetype>(NO_SITE.size()));
        halvern::set_site(std::move(local));
    }

    std::unique_ptr<Document> json_doc;
    const bool json_in = in == "-" || extension_of(in) == ".json";
    if (json_in) json_doc = read_document(in);

    // Made before the window, so the opening's frames count from the start.
    std::unique_ptr<window::StepTiming> timing;
    if (a.flag("timing")) timing = std::make_unique<window::StepTiming>();

    int code = 0;
    {
        // The program's fault switches (VM_TEST_FAULT) work here as in the program.
        test_faults::arm_start();
        MainWindow w;
        test_faults::arm(w);
        // As a window manager shows it: the size asked for; without one, the
        // window's own first size, a maximised window taking the whole
        // available area of its screen.
        const auto area = screen_area::available(&w);
        const bool whole_screen = !a.option("size") && w.isMaximized() && area;
        w.setWindowState(Qt::WindowNoState);
        if (whole_screen) {
            w.move(area->topLeft());
            w.resize(area->size());
        } else {
            w.resize(width, height);
        }
        w.show();
        w.activateWindow();
        window::WindowSession session(w, timing.get());
        session.on_forced_stop([&folder] { folder.remove(); });
        // Step 0 is the drawing opened: its read ended and handed over. It
        // plays inside the run, for the window's own timers (the check for
        // crashed windows' copies opens a modal dialog) may fire meanwhile.
        session.run(steps, [&] {
            if (json_doc)
                put_into_first_tab(w, std::move(json_doc));
            else if (in != "none") {
                w.open_file(fs::path(in));
                w.finish_reads();
            }
        });
    }
    return code;
}

VM_PROBE_COMMAND(Command{"window",
                         "IN|none SCRIPT|- [--size WxH] [--screen WxH] [--data DIR] [--set KEY=JSON]... [--timing]   "
                         "(the main window driven by a script; one JSON line per step; --timing: each step's "
                         "frames and idle time from its input)",
                         run_window,
                         {"size", "screen", "data", "set"}});

}  // namespace
}  // namespace vm::probe
