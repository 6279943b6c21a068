// The tool bars in the window driver: the place `toolbars` (the window, so
// a group button is found as a user finds it, by its tooltip or its face
// action's text: `click toolbars/Prostokąt`), whose dump adds `bars`: per bar
// in the window's order ("Plik", "Rysuj", "Zmień", "Wymiary", "Detale") its
// `title`, `name`, `area` ("left", "right", "top", "bottom", "none"), `line`
// (from the window's edge, from 0; null while hidden), `orientation`
// ("horizontal", "vertical"), `shown`, `movable`, `toggle` (the view
// toggle's text) and `items` in bar order: a group button as {`group`,
// `face` (the face action's object name), `tip`}, a plain action by its
// object name, a separator "|".
#include <QAction>
#include <QMainWindow>
#include <QToolBar>

#include <algorithm>
#include <set>

#include "gui/mainwindow/toolbars.h"
#include "gui/widgets/tool_group_button.h"
#include "tools/probe/ui/targets.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

std::string area_name(Qt::ToolBarArea a) {
    switch (a) {
        case Qt::LeftToolBarArea: return "left";
        case Qt::RightToolBarArea: return "right";
        case Qt::TopToolBarArea: return "top";
        case Qt::BottomToolBarArea: return "bottom";
        default: return "none";
    }
}

// The bar's coordinate across its area's lines, growing from the edge.
int across(const QToolBar* b, Qt::ToolBarArea a) {
    const QRect g = b->geometry();
    switch (a) {
        case Qt::LeftToolBarArea: return g.left();
        case Qt::RightToolBarArea: return -g.right();
        case Qt::BottomToolBarArea: return -g.bottom();
        default: return g.top();
    }
}

Json line_of(MainWindow& w, const QToolBar* bar) {
    if (!bar->isVisible()) return nullptr;
    const Qt::ToolBarArea a = w.toolBarArea(bar);
    std::set<int> lines;
    for (const QToolBar* b : w.toolbars)
        if (b->isVisible() && w.toolBarArea(b) == a) lines.insert(across(b, a));
    return static_cast<int>(std::distance(lines.begin(), lines.find(across(bar, a))));
}

Json items_of(const QToolBar* bar) {
    Json items = Json::array();
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) {
            items.push_back("|");
        } else if (auto* g = qobject_cast<widgets::ToolGroupButton*>(bar->widgetForAction(a))) {
            QAction* face = g->defaultAction();
            items.push_back({{"group", g->title().toStdString()},
                             {"face", face ? Json(face->objectName().toStdString()) : Json(nullptr)},
                             {"tip", g->toolTip().toStdString()}});
        } else {
            items.push_back(a->objectName().toStdString());
        }
    }
    return items;
}

Json bars(ui::Session& s) {
    MainWindow& w = window_of(s);
    Json out = Json::array();
    for (QToolBar* b : w.toolbars) {
        out.push_back({{"title", b->windowTitle().toStdString()},
                       {"name", b->objectName().toStdString()},
                       {"area", area_name(w.toolBarArea(b))},
                       {"line", line_of(w, b)},
                       {"orientation", b->orientation() == Qt::Vertical ? "vertical" : "horizontal"},
                       {"shown", b->isVisible()},
                       {"movable", b->isMovable()},
                       {"toggle", b->toggleViewAction()->text().toStdString()},
                       {"items", items_of(b)}});
    }
    return out;
}

VM_UI_PLACE(ui::Place{"toolbars",
                      ui::WINDOW,
                      [](ui::Session& s) -> QWidget* { return &window_of(s); },
                      {},
                      [](ui::Session& s) { return Json{{"bars", bars(s)}}; }});

}  // namespace

}  // namespace vm::probe::window
