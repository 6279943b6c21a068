// A real main window, shown offscreen, with its settings and data folder in
// a temporary folder, and helpers to put a drawing into the active tab and
// select in it. The panels' and bars' tests drive it with real events
// (support/ui_input.h).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStatusBar>
#include <QUndoGroup>
#include <QUndoStack>

#include <memory>
#include <vector>

#include "core/model/document.h"
#include "gui/canvas/canvas.h"
#include "gui/halvern/site.h"
#include "gui/mainwindow/main_window.h"
#include "support/data_folder.h"

namespace vm::test {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((data_.path() / "config").string()));
        // The window's update check asks a closed local port, never the maker's site.
        halvern::Site local = site_;
        local.base = "http://127.0.0.1:9";
        halvern::set_site(local);
    }
    void TearDown() override {
        w.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        halvern::set_site(site_);
    }
    // The window, shown; settings written before this are read by it.
    void open() {
        w = std::make_unique<MainWindow>();
        w->show();
        w->activateWindow();
        turn();
    }
    // One turn of the event loop: queued refreshes run.
    static void turn() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Entities added to the active drawing outside the undo history; their ids.
    std::vector<int> add(const std::vector<EntityPtr>& ents) {
        std::vector<int> ids;
        for (const EntityPtr& e : ents) ids.push_back(w->doc().add(e));
        w->doc().notify();
        return ids;
    }
    void select(const std::vector<int>& ids) {
        w->canvas().set_selection(ids);
        turn();
    }
    // A value written into the window's settings store (read by the next
    // window), and one read back from it.
    static void store(const QString& key, const QVariant& v) {
        QSettings s("Halvern", "Ostranvelde");
        s.setValue(key, v);
        s.sync();
    }
    static QVariant stored(const QString& key) { return QSettings("Halvern", "Ostranvelde").value(key); }
    QStatusBar& status() const { return *w->statusBar(); }
    QUndoStack& undo() const { return w->undo(); }

    ScopedDataFolder data_;
    halvern::Site site_ = halvern::site();
    std::unique_ptr<MainWindow> w;
};

}  // namespace vm::test
