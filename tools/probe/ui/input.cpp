#define QTEST_QPA_MOUSE_HANDLING  // pointer events through the window system's entry
#include "tools/probe/ui/input.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QWindow>

#include "core/geom/num.h"
#include "tools/probe/ui/describe.h"

namespace vm::probe::ui::input {

namespace {

// The widget that takes the pointer and the point in it.
std::pair<QWidget*, QPoint> spot(const Target& t) {
    QWidget* w = t.widget;
    if (t.action) {
        if (auto* menu = qobject_cast<QMenu*>(w)) return {menu, menu->actionGeometry(t.action).center()};
    }
    if (auto* bar = qobject_cast<QTabBar*>(w); bar && t.index >= 0) return {bar, bar->tabRect(t.index).center()};
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v && t.row >= 0 && v->model()) {
        const QModelIndex ix = v->model()->index(t.row, std::max(t.col, 0), v->rootIndex());
        v->scrollTo(ix);
        return {v->viewport(), v->visualRect(ix).center()};
    }
    // A check box or radio button answers only on its box and text, which a
    // form may leave far from the middle of a wide control.
    if (auto* b = qobject_cast<QAbstractButton*>(w);
        b && (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
        const QRect r =
            b->style()->subElementRect(radio ? QStyle::SE_RadioButtonClickRect : QStyle::SE_CheckBoxClickRect, &opt, b);
        if (r.isValid()) return {w, r.center()};
    }
    return {w, w->rect().center()};
}

QWindow* handle(QWidget* w) { return w->window()->windowHandle(); }

QPoint in_window(QWidget* w, QPoint p) { return w->mapTo(w->window(), p); }

void mouse_click(QWidget* w, QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers m) {
    if (QWindow* win = handle(w))
        QTest::mouseClick(win, b, m, in_window(w, p));
    else
        QTest::mouseClick(w, b, m, p);
}

std::optional<QString> first_link(const QLabel* l) {
    static const QRegularExpression href(R"(<a\s[^>]*href\s*=\s*["']([^"']*)["'])");
    const auto m = href.match(l->text());
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

bool same(const QString& a, const std::string& b) { return a.trimmed() == QString::fromStdString(b).trimmed(); }

// "#N" (from 1), or nothing.
std::optional<int> ordinal(const std::string& e) {
    if (e.size() < 2 || e[0] != '#') return std::nullopt;
    const auto v = num::parse_int(e.substr(1));
    if (!v || *v < 1) return std::nullopt;
    return static_cast<int>(*v) - 1;
}

std::optional<QModelIndex> find_row(QAbstractItemView* v, const std::string& entry) {
    const std::vector<ViewRow> rows = view_rows(v);
    if (const auto n = ordinal(entry)) {
        if (*n < static_cast<int>(rows.size())) return rows[static_cast<std::size_t>(*n)].index;
        return std::nullopt;
    }
    for (const ViewRow& r : rows)
        if (same(r.index.data().toString(), entry)) return r.index;
    return std::nullopt;
}

}  // namespace

QWidget* focused(QWidget* fallback) {
    if (QWidget* f = QApplication::focusWidget()) return f;
    if (fallback && fallback->focusWidget()) return fallback->focusWidget();
    return fallback;
}

void click(const Target& t, Qt::MouseButton b, Qt::KeyboardModifiers m) {
    if (t.action && !qobject_cast<QMenu*>(t.widget)) {
        // A menu bar's entry opens its menu, as a click on it does.
        if (QMenu* m = t.action->menu()) {
            m->popup(QCursor::pos());
            QCoreApplication::processEvents();
            return;
        }
        t.action->trigger();  // an action of the window, as its menu entry does
        return;
    }
    if (auto* l = qobject_cast<QLabel*>(t.widget); l && b == Qt::LeftButton) {
        if (const auto link = first_link(l)) {
            emit l->linkActivated(*link);  // as a click on the link does
            return;
        }
    }
    const auto [w, p] = spot(t);
    mouse_click(w, p, b, m);
}

void dclick(const Target& t) {
    const auto [w, p] = spot(t);
    if (QWindow* win = handle(w))
        QTest::mouseDClick(win, Qt::LeftButton, {}, in_window(w, p));
    else
        QTest::mouseDClick(w, Qt::LeftButton, {}, p);
}

// The pointer itself moves (the platform then sends the enter, leave and
// move events a user's pointer causes, window enter included).
void pointer_to(QWidget* w, QPoint p) {
    QCursor::setPos(w->mapToGlobal(p));
    // A display server answers the warp with its events a moment later.
    const int ms = QGuiApplication::platformName() == "offscreen" ? 0 : 50;
    QElapsedTimer clock;
    clock.start();
    do QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (clock.elapsed() < ms);
}

void hover(const Target& t) {
    const auto [w, p] = spot(t);
    pointer_to(w, p);
}

void leave(const Target& t) {
    // The pointer goes to the corner of the window farthest from the target.
    QWidget* top = t.widget->window();
    const QRect r(t.widget->mapTo(top, QPoint(0, 0)), t.widget->size());
    const QPoint far = r.center().x() < top->width() / 2 ? QPoint(top->width() - 2, top->height() - 2) : QPoint(1, 1);
    pointer_to(top, far);
}

void focus(const Target& t) {
    QWidget* w = t.widget;
    if (!w) return;
    w->window()->activateWindow();
    w->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
}

void key(QWidget* w, int code, const QString& text, Qt::KeyboardModifiers m) {
    if (!w) return;
    if (code == 0) {
        const QChar c = text.isEmpty() ? QChar() : text.at(0);
        code = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(code), text, m);
        return;
    }
    QTest::keyClick(w, Qt::Key(code), m);
}

void type(QWidget* w, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch = text.mid(i, 1);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) ch = text.mid(i++, 2);
        if (ch == "\n")
            key(w, Qt::Key_Return, {});
        else if (ch == " ")
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_Space, ch, {});
        else
            key(w, 0, ch);
    }
}

void set(const Target& t, const QString& text) {
    focus(t);
    QWidget* w = t.widget;
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) w = c->lineEdit();
    key(w, Qt::Key_A, {}, Qt::ControlModifier);
    // Setting nothing empties the field, as a user deletes what is selected.
    if (text.isEmpty()) key(w, Qt::Key_Delete, {});
    type(w, text);
    const bool one_line =
        qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(t.widget) || qobject_cast<QComboBox*>(t.widget);
    if (!one_line) return;
    // The focus moves on as Tab would move it: the field commits.
    if (QWidget* next = t.widget->nextInFocusChain(); next && next != t.widget) {
        QWidget* n = next;
        while (n != t.widget &&
               (!(n->focusPolicy() & Qt::TabFocus) || !n->isVisible() || !n->isEnabled() || t.widget->isAncestorOf(n)))
            n = n->nextInFocusChain();
        if (n != t.widget)
            n->setFocus(Qt::TabFocusReason);
        else
            t.widget->clearFocus();
    } else {
        t.widget->clearFocus();
    }
    QCoreApplication::processEvents();
}

bool choose(const Target& t, const std::string& entry) {
    if (auto* c = qobject_cast<QComboBox*>(t.widget)) {
        int i = -1;
        if (const auto n = ordinal(entry))
            i = *n < c->count() ? *n : -1;
        else
            for (int k = 0; k < c->count() && i < 0; ++k)
                if (same(c->itemText(k), entry)) i = k;
        if (i < 0) return false;
        // What a user's pick in the list gives: the new current entry, then
        // the activation signals.
        c->setCurrentIndex(i);
        emit c->activated(i);
        emit c->textActivated(c->itemText(i));
        return true;
    }
    if (auto* bar = qobject_cast<QTabBar*>(t.widget)) {
        for (int i = 0; i < bar->count(); ++i) {
            const bool hit = ordinal(entry) ? *ordinal(entry) == i
                                            : same(bar->tabText(i), entry) || same(bar->tabToolTip(i), entry) ||
                                                  (!tab_key(bar, i).isEmpty() && same(tab_key(bar, i), entry));
            if (hit && bar->isTabVisible(i)) {
                Target tab = t;
                tab.index = i;
                click(tab);
                return true;
            }
        }
        return false;
    }
    if (auto* menu = qobject_cast<QMenu*>(t.widget)) {
        int k = 0;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible()) continue;
            const bool hit = ordinal(entry) ? *ordinal(entry) == k
                                            : plain_text(a->text(), false) == QString::fromStdString(entry).trimmed();
            ++k;
            if (!hit) continue;
            Target e = t;
            e.action = a;
            click(e);
            return true;
        }
        return false;
    }
    if (qobject_cast<QAbstractItemView*>(t.widget)) return item(t, entry, How::Click);
    // A place or container: the first control in it that has the entry.
    for (QWidget* w : controls(t.widget)) {
        const bool choosable =
            qobject_cast<QComboBox*>(w) || qobject_cast<QTabBar*>(w) || qobject_cast<QAbstractItemView*>(w);
        if (!choosable) continue;
        Target inner = t;
        inner.widget = w;
        inner.index = -1;
        if (choose(inner, entry)) return true;
    }
    return false;
}

namespace {

// The check box of a checkable cell, where a user clicks to tick it.
std::optional<std::pair<QWidget*, QPoint>> cell_check(const Target& t) {
    auto* v = qobject_cast<QAbstractItemView*>(t.widget);
    if (!v || t.row < 0 || !v->model()) return std::nullopt;
    const QModelIndex ix = v->model()->index(t.row, std::max(t.col, 0), v->rootIndex());
    if (!ix.data(Qt::CheckStateRole).isValid()) return std::nullopt;
    v->scrollTo(ix);
    QStyleOptionViewItem opt;
    opt.initFrom(v->viewport());
    opt.rect = v->visualRect(ix);
    opt.features = QStyleOptionViewItem::HasCheckIndicator;
    if (!ix.data(Qt::DisplayRole).toString().isEmpty()) {
        opt.features |= QStyleOptionViewItem::HasDisplay;
        opt.text = ix.data(Qt::DisplayRole).toString();
    }
    const QRect r = v->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, v);
    return std::make_pair(v->viewport(), r.center());
}

}  // namespace

void check(const Target& t, bool on) {
    if (const auto cell = cell_check(t)) {
        const QModelIndex ix = static_cast<QAbstractItemView*>(t.widget)->model()->index(
            t.row, std::max(t.col, 0), static_cast<QAbstractItemView*>(t.widget)->rootIndex());
        if ((ix.data(Qt::CheckStateRole).toInt() == Qt::Checked) != on)
            mouse_click(cell->first, cell->second, Qt::LeftButton, {});
        return;
    }
    bool now = false;
    if (auto* b = qobject_cast<QAbstractButton*>(t.widget))
        now = b->isChecked();
    else if (auto* g = qobject_cast<QGroupBox*>(t.widget))
        now = g->isChecked();
    if (now == on) return;
    if (auto* g = qobject_cast<QGroupBox*>(t.widget)) {
        // The group's box sits before its title.
        g->setChecked(on);
        emit g->clicked(on);
        return;
    }
    click(t);
}

bool item(const Target& t, const std::optional<std::string>& row, How how) {
    auto* v = qobject_cast<QAbstractItemView*>(t.widget);
    if (!v) return false;
    QPoint p;
    if (row) {
        const auto ix = find_row(v, *row);
        if (!ix) return false;
        v->scrollTo(*ix);
        p = v->visualRect(*ix).center();
    } else {
        // The empty space: below the last row, else the view's corner.
        p = QPoint(4, v->viewport()->height() - 4);
        if (v->indexAt(p).isValid()) return false;
    }
    QWidget* vp = v->viewport();
    switch (how) {
        case How::Click: mouse_click(vp, p, Qt::LeftButton, {}); break;
        case How::Right: mouse_click(vp, p, Qt::RightButton, {}); break;
        case How::Double:
            if (QWindow* win = handle(vp))
                QTest::mouseDClick(win, Qt::LeftButton, {}, in_window(vp, p));
            else
                QTest::mouseDClick(vp, Qt::LeftButton, {}, p);
            break;
    }
    return true;
}

}  // namespace vm::probe::ui::input
