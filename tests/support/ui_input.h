// What a user does to widgets, as real events: keys, typed text, clicks and a
// pick from a combo box's open list. Offscreen tests of panels and bars drive
// them with these instead of calling their slots.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

namespace vm::test {

// One key press and release on the widget.
inline void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &release);
}

// Text typed character by character into the widget (which has the focus).
inline void type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        const int k = c.isLetterOrNumber() && c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        key(w, k, Qt::NoModifier, QString(c));
    }
}

// A field emptied (Ctrl+A, Backspace) and `text` typed into it.
inline void retype(QLineEdit* w, const QString& text) {
    w->setFocus();
    key(w, Qt::Key_A, Qt::ControlModifier);
    key(w, Qt::Key_Backspace);
    type(w, text);
}

// A field retyped and Enter pressed.
inline void enter(QLineEdit* w, const QString& text) {
    retype(w, text);
    key(w, Qt::Key_Return);
}

// A left click (press and release) at a point of the widget; its centre
// when none is given.
inline void click(QWidget* w, QPoint at = {-1, -1}, Qt::MouseButton b = Qt::LeftButton) {
    if (at == QPoint(-1, -1)) at = w->rect().center();
    const QPointF p(at), g(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, p, g, b, b, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, b, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The combo's list opened and the entry with this text clicked; false when
// the list has no such entry.
inline bool pick(QComboBox* c, const QString& text) {
    const int i = c->findText(text);
    if (i < 0) return false;
    c->showPopup();
    QApplication::processEvents();
    QAbstractItemView* view = c->view();
    const QRect r = view->visualRect(view->model()->index(i, c->modelColumn()));
    click(view->viewport(), r.center());
    QApplication::processEvents();
    return true;
}

}  // namespace vm::test
