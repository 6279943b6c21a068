// The side panel in the main window: the host in its dock on the right with
// the pages that exist, registered in the fixed order of `panels::PAGES`
// (props, layers, parts, library, calc); a page joins by putting its widget
// into `made` below, never as a placeholder. Every tab's calculator results
// reach the calculator page; the parts page follows the active tab.
//
// The page commands, the strip and overlay of the unpinned panel, the stored
// panel settings and the calculator's links to the drawing and the command
// line join here with the rest of the panel's glue.
#include <QDockWidget>
#include <QWidget>

#include <map>
#include <string_view>

#include "core/document.h"
#include "gui/canvas/canvas.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/calc_panel.h"
#include "gui/panels/parts_panel.h"
#include "gui/panels/props/props_panel.h"
#include "gui/panels/side_panel.h"

namespace vm {

namespace {

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

void MainWindow::setup_side_panel() {
    side_ = new panels::SidePanel;
    // The pages that exist, by key; registered below in the fixed order.
    std::map<std::string_view, QWidget*> made;
    made["props"] = setup_props_page();  // the first page, current at start
    parts_panel_ = new panels::PartsPanel;
    made["parts"] = parts_panel_;
    calc_ = new panels::CalcPanel;
    made["calc"] = calc_;
    for (const panels::PageInfo& p : panels::PAGES) {
        const auto it = made.find(p.key);
        if (it != made.end()) side_->add_page(qstr(p.key), it->second, qstr(p.icon), qstr(p.title));
    }
    side_->configure(side_->order(), side_->visible());
    // The panel starts docked, so the pin shows it locked.
    side_->set_locked(true);

    dock_ = new QDockWidget("Panel", this);
    dock_->setObjectName("dock_panel");
    dock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable);
    dock_->setTitleBarWidget(new QWidget(dock_));  // no title bar of its own
    dock_->setWidget(side_);
    addDockWidget(Qt::RightDockWidgetArea, dock_);
}

void MainWindow::wire_tab_panels(DocTab* t) {
    connect(t->canvas(), &canvas::Canvas::calc_done, calc_, &panels::CalcPanel::add_history);
}

void MainWindow::panels_leave(DocTab* t) { t->parts_info = parts_panel_->info(); }

void MainWindow::panels_take(DocTab* t) {
    const Document& d = t->doc();
    parts_panel_->set_groups(d.part_groups, d);
    if (d.part_groups.empty()) parts_panel_->set_info(t->parts_info);
}

}  // namespace vm
