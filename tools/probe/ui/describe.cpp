#include "tools/probe/ui/describe.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

#include "gui/widgets/icons.h"
#include "tools/probe/ui/layout_check.h"
#include "tools/probe/ui/targets.h"

namespace vm::probe::ui {

namespace {

struct KindRow {
    const char* class_name;
    const char* kind;
};
// The first row whose class the widget inherits names its kind.
constexpr KindRow KINDS[] = {
    {"vm::canvas::Canvas", "canvas"},
    {"QCheckBox", "check"},
    {"QRadioButton", "radio"},
    {"QAbstractButton", "button"},  // "toggle" when checkable
    {"QLineEdit", "edit"},
    {"QTextEdit", "edit"},
    {"QPlainTextEdit", "edit"},
    {"QAbstractSpinBox", "spin"},
    {"QComboBox", "combo"},
    {"QTreeView", "tree"},
    {"QTableView", "table"},
    {"QAbstractItemView", "list"},
    {"QTabBar", "tab"},
    {"QScrollBar", ""},
    {"QAbstractSlider", "slider"},
    {"QProgressBar", "progress"},
    {"QLabel", "label"},
};

Json geom(QWidget* w, QWidget* place) {
    const QPoint p = w == place ? QPoint(0, 0) : w->mapTo(place, QPoint(0, 0));
    return Json::array({p.x(), p.y(), w->width(), w->height()});
}

std::string to_std(const QString& q) { return q.toStdString(); }

Json row_json(const QModelIndex& ix, int depth, bool tree) {
    Json r = Json::object();
    r["text"] = to_std(ix.data(Qt::DisplayRole).toString());
    const QVariant tick = ix.data(Qt::CheckStateRole);
    if (tick.isValid()) r["tick"] = tick.toInt() == Qt::Checked;
    const QVariant font = ix.data(Qt::FontRole);
    if (font.isValid() && font.value<QFont>().bold()) r["bold"] = true;
    const QString tip = ix.data(Qt::ToolTipRole).toString();
    if (!tip.isEmpty()) r["tip"] = to_std(tip);
    if (tree) r["depth"] = depth;
    return r;
}

void collect_rows(QAbstractItemView* v, const QModelIndex& parent, int depth, std::vector<ViewRow>& out) {
    QAbstractItemModel* m = v->model();
    if (!m) return;
    auto* tree = qobject_cast<QTreeView*>(v);
    auto* list = qobject_cast<QListView*>(v);
    auto* table = qobject_cast<QTableView*>(v);
    for (int r = 0; r < m->rowCount(parent); ++r) {
        if ((tree && tree->isRowHidden(r, parent)) || (list && list->isRowHidden(r)) ||
            (table && table->isRowHidden(r)))
            continue;
        const QModelIndex ix = m->index(r, list ? list->modelColumn() : 0, parent);
        out.push_back({ix, depth});
        if (tree && tree->isExpanded(ix)) collect_rows(v, ix, depth + 1, out);
    }
}

// Rows of a view as `items`; a table's rows as their visible cells.
Json rows(QAbstractItemView* v) {
    Json out = Json::array();
    auto* table = qobject_cast<QTableView*>(v);
    for (const ViewRow& r : view_rows(v)) {
        if (!table) {
            out.push_back(row_json(r.index, r.depth, qobject_cast<QTreeView*>(v) != nullptr));
            continue;
        }
        Json cells = Json::array();
        std::optional<bool> tick;
        for (int c = 0; c < v->model()->columnCount(r.index.parent()); ++c) {
            if (table->isColumnHidden(c)) continue;
            const QModelIndex cell = r.index.siblingAtColumn(c);
            // A combo box standing in the cell shows its choice.
            const auto* box = qobject_cast<const QComboBox*>(table->indexWidget(cell));
            cells.push_back(to_std(box ? box->currentText() : cell.data().toString()));
            if (const QVariant t = cell.data(Qt::CheckStateRole); t.isValid() && !tick) tick = t.toInt() == Qt::Checked;
        }
        Json row{{"cells", cells}};
        if (tick) row["tick"] = *tick;  // the row's first check box
        out.push_back(row);
    }
    return out;
}

QString form_label(QWidget* w) {
    const auto fr = form_row(w);
    if (!fr || fr->is_label) return {};
    QLayoutItem* l = fr->form->itemAt(fr->row, QFormLayout::LabelRole);
    return l && l->widget() ? label_text(l->widget()) : QString();
}

QString buddy_label(QWidget* w, QWidget* place) {
    for (QLabel* l : place->findChildren<QLabel*>())
        if (l->buddy() == w) return label_text(l);
    return {};
}

}  // namespace

std::vector<ViewRow> view_rows(QAbstractItemView* v) {
    std::vector<ViewRow> out;
    collect_rows(v, v->rootIndex(), 0, out);
    return out;
}

std::string kind_of(const QWidget* w) {
    for (const KindRow& k : KINDS)
        if (w->inherits(k.class_name)) {
            if (std::string(k.kind) == "button" && static_cast<const QAbstractButton*>(w)->isCheckable())
                return "toggle";
            return k.kind;
        }
    if (auto* g = qobject_cast<const QGroupBox*>(w); g && g->isCheckable()) return "check";
    return {};
}

Json describe(QWidget* w, QWidget* place) {
    Json j = Json::object();
    j["kind"] = kind_of(w);
    if (!w->objectName().isEmpty()) j["name"] = to_std(w->objectName());
    if (const QVariant k = w->property("key"); k.isValid()) j["key"] = to_std(k.toString());
    QString label = form_label(w);
    if (label.isEmpty()) label = buddy_label(w, place);
    if (!label.isEmpty()) j["label"] = to_std(label);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        j["text"] = to_std(plain_text(b->text(), false));
        if (b->isCheckable()) j["checked"] = b->isChecked();
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        j["text"] = to_std(plain_text(g->title(), false));
        if (g->isCheckable()) j["checked"] = g->isChecked();
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        j["text"] = to_std(label_text(l));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        j["text"] = to_std(e->text());
    } else if (auto* te = qobject_cast<QTextEdit*>(w)) {
        j["text"] = to_std(te->toPlainText());
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
        j["text"] = to_std(pe->toPlainText());
    } else if (auto* sp = qobject_cast<QAbstractSpinBox*>(w)) {
        j["text"] = to_std(sp->text());
        if (auto* i = qobject_cast<QSpinBox*>(w)) j["value"] = i->value();
        if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) j["value"] = d->value();
    } else if (auto* sl = qobject_cast<QAbstractSlider*>(w)) {
        j["value"] = sl->value();
    } else if (auto* pb = qobject_cast<QProgressBar*>(w)) {
        j["value"] = pb->value();
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        j["text"] = to_std(c->currentText());
    }
    j["enabled"] = w->isEnabled();
    j["visible"] = w->isVisibleTo(place);
    j["focus"] = w->hasFocus() || (w->focusProxy() == nullptr && w->isAncestorOf(QApplication::focusWidget()));
    if (!w->toolTip().isEmpty()) j["tip"] = to_std(plain_text(w->toolTip(), Qt::mightBeRichText(w->toolTip())));
    QString ph;
    if (auto* e = qobject_cast<QLineEdit*>(w)) ph = e->placeholderText();
    if (auto* te = qobject_cast<QTextEdit*>(w)) ph = te->placeholderText();
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) ph = pe->placeholderText();
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) ph = c->lineEdit()->placeholderText();
    if (!ph.isEmpty()) j["placeholder"] = to_std(ph);
    j["geom"] = geom(w, place);
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        j["items"] = c->view() ? rows(c->view()) : Json::array();
        j["current"] = c->currentIndex() >= 0 ? Json(to_std(c->currentText())) : Json(nullptr);
    } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
        j["items"] = rows(v);
        const QModelIndex cur = v->currentIndex();
        j["current"] = cur.isValid() ? Json(to_std(cur.data().toString())) : Json(nullptr);
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
        Json items = Json::array();
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i)) continue;
            Json t{{"text", to_std(plain_text(bar->tabText(i), false))}};
            if (!bar->tabToolTip(i).isEmpty()) t["tip"] = to_std(bar->tabToolTip(i));
            if (const QString key = tab_key(bar, i); !key.isEmpty()) t["key"] = to_std(key);
            if (!bar->isTabEnabled(i)) t["enabled"] = false;
            items.push_back(t);
        }
        j["items"] = items;
        j["current"] = bar->currentIndex() >= 0 ? Json(to_std(plain_text(bar->tabText(bar->currentIndex()), false)))
                                                : Json(nullptr);
    }
    return j;
}

Json dump(QWidget* place) {
    Json out = Json::object();
    out["size"] = Json::array({place->width(), place->height()});
    // Where the place stands on the screen: a test on a real display points
    // a real pointer at a control (its `geom` is relative to the place).
    const QPoint screen = place->mapToGlobal(QPoint(0, 0));
    out["screen"] = Json::array({screen.x(), screen.y()});
    Json list = Json::array();
    // A place that is one control (the command line) lists itself.
    if (!kind_of(place).empty()) list.push_back(describe(place, place));
    for (QWidget* w : controls(place)) list.push_back(describe(w, place));
    out["controls"] = list;
    out["layout"] = layout_check(place);
    return out;
}

Json state(QWidget* place) {
    Json list = Json::array();
    std::vector<QWidget*> all = controls(place, true);
    if (!kind_of(place).empty()) all.insert(all.begin(), place);
    for (QWidget* w : all) {
        const bool named = !w->objectName().isEmpty() && !w->objectName().startsWith("qt_");
        Json d = describe(w, place);
        if (named || d.contains("label")) list.push_back(std::move(d));
    }
    return list;
}

Json describe_actions(const QList<QAction*>& actions, const QMenu* menu) {
    Json list = Json::array();
    bool after_separator = false;
    for (QAction* a : actions) {
        if (a->isSeparator()) {
            after_separator = true;
            continue;
        }
        Json j = Json::object();
        if (!a->objectName().isEmpty()) j["name"] = to_std(a->objectName());
        j["text"] = to_std(plain_text(a->text(), false));
        // A menu's own look: its sections, its default (bold) entry, icons.
        if (menu) {
            if (after_separator && !list.empty()) j["separator_before"] = true;
            if (menu->defaultAction() == a || a->font().bold()) j["bold"] = true;
            if (const auto icon = icons::name_of(a->icon())) j["icon"] = *icon;
            // Qt's own tool tip is the text, shortened.
            const QString bare = a->text().section('\t', 0, 0).remove('&');
            if (!a->toolTip().isEmpty() && !bare.startsWith(a->toolTip())) j["tip"] = to_std(a->toolTip());
        }
        after_separator = false;
        if (!a->shortcut().isEmpty()) j["shortcut"] = to_std(a->shortcut().toString());
        if (a->isCheckable()) j["checked"] = a->isChecked();
        j["enabled"] = a->isEnabled();
        j["visible"] = a->isVisible();
        if (a->menu()) j["menu"] = true;
        list.push_back(j);
    }
    return list;
}

}  // namespace vm::probe::ui
