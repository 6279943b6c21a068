// Closing and dropping on the main window:
//   drop FILE…  a drag of the local files enters the window, then drops;
//               the record's "drag_accepted" says whether the window took
//               the drag (nothing is dropped when it did not)
//   close       the window system's close of the main window; the record's
//               "close_accepted" says whether it went, and then the run ends
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/mainwindow/main_window.h"
#include "tools/probe/ui/session.h"
#include "tools/probe/ui/steps.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

VM_UI_STEP(ui::StepDef{"drop", ui::WINDOW, "drop FILE…",
                       [](ui::Step& st) {
                           ui::word_count(st, 1, 64);
                           st.data = st.words;
                       },
                       [](ui::Session& s, const ui::Step& st) {
                           MainWindow& w = window_of(s);
                           QMimeData data;
                           QList<QUrl> urls;
                           for (const std::string& f : std::any_cast<const std::vector<std::string>&>(st.data))
                               urls << QUrl::fromLocalFile(
                                   QString::fromStdString(std::filesystem::absolute(f).string()));
                           data.setUrls(urls);
                           const QPoint at = w.rect().center();
                           QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                           QApplication::sendEvent(&w, &enter);
                           s.extra()["drag_accepted"] = enter.isAccepted();
                           if (!enter.isAccepted()) return;
                           QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                           QApplication::sendEvent(&w, &dropped);
                       }});

VM_UI_STEP(ui::StepDef{"close", ui::WINDOW, "close", [](ui::Step& st) { ui::no_words(st); },
                       [](ui::Session& s, const ui::Step&) {
                           MainWindow& w = window_of(s);
                           QCloseEvent e;
                           QApplication::sendEvent(&w, &e);
                           s.extra()["close_accepted"] = e.isAccepted();
                           if (e.isAccepted()) {
                               w.hide();
                               s.end_run();
                           }
                       }});

}  // namespace

}  // namespace vm::probe::window
