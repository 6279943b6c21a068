// The menu bar in the window driver: the place `menubar`, its menus by
// their titles ("&" ignored: `dump menubar/Plik` lists that menu's
// entries as a menu's dump does). `dump menubar` adds `menus`: every menu in bar order with its
// `title`, object `name` and `entries`, each entry either `{"separator":
// true}` or its `text` (the label), `column` (what the menu's shortcut
// column shows: the part after the tab, else the shortcut), `checked`
// (checkable entries), `enabled`, `bold` (a default or bold entry), its
// action's `name`, and for a submenu `menu` with the same keys.
#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "tools/probe/ui/targets.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

std::string menu_text(const QString& q) { return q.toStdString(); }

Json describe_menu(const QMenu& m);

Json describe_entry(const QMenu& m, QAction* a) {
    if (a->isSeparator()) return Json{{"separator", true}};
    Json j = Json::object();
    const QString text = a->text();
    const qsizetype tab = text.indexOf('\t');
    j["text"] = menu_text(ui::plain_text(tab < 0 ? text : text.left(tab), false));
    const QString column =
        tab >= 0 ? text.mid(tab + 1) : a->shortcut().toString(QKeySequence::NativeText);
    if (!column.isEmpty()) j["column"] = menu_text(column);
    if (a->isCheckable()) j["checked"] = a->isChecked();
    j["enabled"] = a->isEnabled();
    if (m.defaultAction() == a || a->font().bold()) j["bold"] = true;
    if (!a->objectName().isEmpty()) j["name"] = menu_text(a->objectName());
    if (!a->isVisible()) j["visible"] = false;
    if (const QMenu* sub = a->menu()) j["menu"] = describe_menu(*sub);
    return j;
}

Json describe_menu(const QMenu& m) {
    Json j = Json::object();
    j["title"] = menu_text(ui::plain_text(m.title(), false));
    if (!m.objectName().isEmpty()) j["name"] = menu_text(m.objectName());
    Json entries = Json::array();
    for (QAction* a : m.actions()) entries.push_back(describe_entry(m, a));
    j["entries"] = entries;
    return j;
}

QMenuBar* bar_of(ui::Session& s) { return window_of(s).findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly); }

VM_UI_PLACE(ui::Place{"menubar",
                      ui::WINDOW,
                      [](ui::Session& s) -> QWidget* { return bar_of(s); },
                      [](ui::Session& s) {
                          QMenuBar* b = bar_of(s);
                          return b ? b->actions() : QList<QAction*>{};
                      },
                      [](ui::Session& s) {
                          Json menus = Json::array();
                          if (QMenuBar* b = bar_of(s))
                              for (QAction* a : b->actions())
                                  if (const QMenu* m = a->menu()) menus.push_back(describe_menu(*m));
                          return Json{{"menus", menus}};
                      }});

}  // namespace

}  // namespace vm::probe::window
