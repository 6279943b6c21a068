// The real main window for benchmarks, in a data folder and settings store
// of the benchmark's own (removed at exit), closed as a normal close does.
#pragma once

#include <QCoreApplication>
#include <QSettings>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "bench_app.h"
#include "gui/mainwindow/main_window.h"

namespace vm::bench {

// A data folder and settings store of the benchmark's own, removed at exit.
class Sandbox {
public:
    Sandbox() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vmbench-files-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) root_ = tmpl;
        ::setenv("OSTRV_DATA", (root_ / "data").c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((root_ / "config").string()));
    }
    ~Sandbox() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

inline Sandbox& sandbox() {
    static Sandbox s;
    return s;
}

// The window closes as a normal close does: its copies and lock go.
struct Closing {
    void operator()(MainWindow* w) const {
        w->end_backup();
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

inline std::unique_ptr<MainWindow, Closing> window() {
    ensure_app();
    sandbox();
    return std::unique_ptr<MainWindow, Closing>(new MainWindow());
}

}  // namespace vm::bench
