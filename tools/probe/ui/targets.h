// Places and targets of the window and dialog drivers.
//
// A place is a named part of what a driver shows (`dialog`, `menu`, the
// window's `tabs`, `cmd` ...), registered from a small file of its own with
// VM_UI_PLACE: its widget in the running session, or for the window's
// actions their list. A TARGET is PLACE or PLACE/SELECTOR (the dialog driver
// takes a bare SELECTOR in its dialog). SELECTOR, tried in this order within
// the place's visible controls in layout order:
//   `#name`            the control with that object name;
//   `@key`             the control whose dynamic property "key" is that key;
//   `LABEL#N`          the N-th control (from 1) of the form row or label LABEL;
//   `NAME[ROW,COL]`    a cell (from 1) of the table NAME (any selector);
//   `SEL[n]`           the n-th (from 1) match of SEL;
//   otherwise the first of these that matches anything: the control whose
//   own text equals it (buttons, check and radio boxes, checkable groups,
//   links, tabs, menu entries and actions; compared trimmed, "&" ignored);
//   the control after the label with that text (its colon optional: a
//   label's buddy, its form row's field, else the next control); the field
//   with that placeholder; the control with that tooltip (tabs too); the
//   control with that object name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QString>

#include "tools/probe/probe.h"

class QAction;
class QTabBar;
class QFormLayout;
class QWidget;

namespace vm::probe::ui {

class Session;

struct Place {
    std::string name;
    unsigned drivers = 3;
    // The place's widget now; null when the place is not there at the moment.
    std::function<QWidget*(Session&)> widget;
    // A place of actions (the window's actions): their list.
    std::function<QList<QAction*>(Session&)> actions = {};
    // Keys the place adds to `dump PLACE` after its controls (what no
    // control shows, such as a bar's compact mode).
    std::function<Json(Session&)> dump_extra = {};
};

bool register_place(Place p);
const Place* find_place(const std::string& name, unsigned driver);

struct Target {
    std::string place;
    QWidget* root = nullptr;    // the place's widget
    QWidget* widget = nullptr;  // the control; the place itself without a selector
    QAction* action = nullptr;  // a menu entry or an action of the place
    int index = -1;             // a tab of a tab bar
    int row = -1, col = -1;     // a table cell (from 0)
};

// The controls of `root` in layout order (descending through containers,
// never into a control), the hidden ones too when asked.
std::vector<QWidget*> controls(QWidget* root, bool hidden = false);

// SELECTOR within a place; nothing when it matches nothing.
std::optional<Target> resolve(QWidget* root, const QList<QAction*>& actions, const std::string& selector);

// The plain text of a label (rich text read as a user reads it), a button's
// text without its "&" marks, a menu entry without its shortcut; trimmed.
QString plain_text(const QString& s, bool rich);
// The key a tab carries as its data (the side panel's page keys); empty
// for a tab without one.
QString tab_key(const QTabBar* bar, int i);
// The form layout whose row holds `w` (as label, field, or inside a field's
// layout) and that row; none when `w` is in no form.
struct FormRow {
    QFormLayout* form = nullptr;
    int row = -1;
    bool is_label = false;
};
std::optional<FormRow> form_row(QWidget* w);
QString label_text(const QWidget* w);

}  // namespace vm::probe::ui

#define VM_UI_PLACE(...) \
    static const bool VM_PROBE_CONCAT(vm_ui_place_, __COUNTER__) = ::vm::probe::ui::register_place(__VA_ARGS__)
