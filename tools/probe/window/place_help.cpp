// The shortcuts window in the window driver: the place `help` while the
// window is shown (its search field, section list, table and count line
// are ordinary controls: `ui set help/Szukaj… 'fasolka'`, `ui choose help
// "Mysz  (11)"`, `dump help`). Its dump adds the rows shown (headers not
// counted), the header rows, the count line and the window's geometry.
#include <QLabel>

#include "gui/mainwindow/help_dialog.h"
#include "tools/probe/ui/targets.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

HelpDialog* shown_help(ui::Session& s) {
    HelpDialog* h = window_of(s).help_window();
    return h && h->isVisible() ? h : nullptr;
}

VM_UI_PLACE(ui::Place{"help",
                      ui::WINDOW,
                      [](ui::Session& s) -> QWidget* { return shown_help(s); },
                      {},
                      [](ui::Session& s) {
                          Json j = Json::object();
                          HelpDialog* h = shown_help(s);
                          if (!h) return j;
                          j["title"] = h->windowTitle().toStdString();
                          j["rows"] = h->shown().size();
                          j["headers"] = h->header_rows();
                          j["count"] = h->count_label().text().toStdString();
                          const QRect g = h->geometry();
                          j["window_geom"] = Json::array({g.x(), g.y(), g.width(), g.height()});
                          return j;
                      }});

}  // namespace

}  // namespace vm::probe::window
