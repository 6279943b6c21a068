// What the drivers say about controls: `dump TARGET` (the visible controls
// of a place in layout order, the place's own size first) and `state` (every
// named control and form-row control, hidden ones too). One description of
// a control serves both: `kind`, then where they apply `name`, `key` (the
// dynamic property "key" that bars and pages set), `label` (its form row's
// or buddy label), `text` (plain text; rich labels as read), `value` (spin
// boxes, sliders), `checked`, `enabled`, `visible`, `focus`, `tip`,
// `placeholder`, `geom` ([x, y, w, h] in the place), `items` and `current`
// (lists, trees, tables, combos and tab bars: each row's `text`, and where
// set `tick`, `bold`, `tip`, a tree row's `depth`; hidden rows left out).
#pragma once

#include <string>

#include <QList>
#include <QModelIndex>

#include <vector>

#include "tools/probe/probe.h"

class QAbstractItemView;
class QAction;
class QMenu;
class QWidget;

namespace vm::probe::ui {

// The control kinds (label, button, toggle, check, radio, edit, spin, combo,
// list, tree, table, tab, slider, progress, canvas); empty for containers.
std::string kind_of(const QWidget* w);

Json describe(QWidget* w, QWidget* place);

// The rows a view shows, in display order: hidden rows left out, a tree's
// rows below expanded ones with their depth.
struct ViewRow {
    QModelIndex index;
    int depth = 0;
};
std::vector<ViewRow> view_rows(QAbstractItemView* v);
// {"size": [w, h], "controls": [...], "layout": {...}} of the visible
// controls, with the layout check of the place (layout_check.h).
Json dump(QWidget* place);
// Every named control and form-row control of the place.
Json state(QWidget* place);
// Actions (a menu's entries, the window's actions): `name`, `text`,
// `shortcut`, `checked`, `enabled`, `visible`.
// A menu given adds each entry's section start (`separator_before`), `bold`
// (its default entry), `icon` (its name in the icon set) and `tip`.
Json describe_actions(const QList<QAction*>& actions, const QMenu* menu = nullptr);

}  // namespace vm::probe::ui
