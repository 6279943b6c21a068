// The main window's five tool bars and their arrangement (toolbars.cpp).
//
// The bars are made by one factory from one table (TOOL_BARS): "Rysuj"
// (`tb_draw`) and "Zmień" (`tb_modify`) of tool groups at 24 px, "Plik"
// (`tb_file`) of plain actions, "Wymiary" (`tb_dims`) and "Detale"
// (`tb_parts`) of tool groups at 20 px. A tool group is a title and the
// names of its actions (an empty name is a separator in the group's list);
// it becomes one `widgets::ToolGroupButton`; a group without actions is a
// separator on the bar. The actions are the window's own (actions.h), found
// by their object names, so every bar shows the very objects the menus show.
//
// The arrangement: by default "Plik", "Wymiary" and "Detale" on one line at
// the top, "Rysuj" and "Zmień" as two columns at the left edge ("Rysuj"
// outermost); the position entries place "Rysuj" at any edge; `a_lock`
// fixes all five. The window's layout (geometry, bars and dock under
// LAYOUT_VERSION, the lock, the panel's page and width) is saved when the
// window closes and restored once it has its first size.
//
// Example:
//   w.place_tools(Qt::TopToolBarArea);   // "U góry": after "Detale"
//   w.acts().a_lock->setChecked(true);   // no bar can be moved
#pragma once

#include <QToolBar>

#include <span>
#include <string_view>
#include <vector>

class QAction;

namespace vm {

class MainWindow;

namespace widgets {
class ToolGroupButton;
}

// A bar made by the factory: its own tool-group buttons in creation order.
class GroupBar : public QToolBar {
public:
    using QToolBar::QToolBar;
    std::vector<widgets::ToolGroupButton*> group_buttons;
};

// A tool group: the title and the actions' object names, "" a separator in
// its list. No actions: a separator on the bar.
struct ToolGroup {
    std::string_view title;
    std::vector<std::string_view> actions;
};

// One bar of the table. A plain bar shows its one group's actions as they
// are (its "" entries are separators on the bar).
struct BarRow {
    GroupBar* MainWindow::*member;
    std::string_view title;
    std::string_view name;
    int size;
    bool plain;
    std::vector<ToolGroup> groups;
};

// The five bars in creation order.
std::span<const BarRow> bar_rows();

// A window action by its object name: a row of the action table, else any
// action the window owns under that name; null for none.
QAction* find_action(const MainWindow& w, std::string_view name);

}  // namespace vm
