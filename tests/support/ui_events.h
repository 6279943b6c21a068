// A user's hands for widget tests: real mouse and key events sent to real
// widgets (QTest), so that a test goes through the same signals a user
// triggers, including those a value set from code never sends.
//
//   test::retype(height_field, "12,5");     // select all, type, as a user edits
//   test::choose(combo, "Do środka");        // open the list, pick the entry
//   test::click(ok_button);
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace vm::test {

// Brings the widget's window up and gives the widget the keyboard focus, as
// a click into it would.
inline void focus(QWidget* w) {
    QWidget* top = w->window();
    if (!top->isVisible()) top->show();
    QApplication::setActiveWindow(top);
    top->activateWindow();
    w->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
}

// A click at `at`, by default the widget's middle; a check box or radio
// button is clicked on its box, which a wide layout may keep far from the
// middle.
inline void click(QWidget* w, QPoint at = {}) {
    if (at.isNull()) {
        at = w->rect().center();
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) at.setX(std::min(8, w->width() / 2));
    }
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

// Types into the widget; a line feed is the Enter key, and a character
// without a key of its own (Polish letters, arrows) comes as its text, as
// an input method gives it.
inline void keys(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        if (ch == '\n') {
            QTest::keyClick(w, Qt::Key_Return);
        } else if (ch.unicode() < 0x7F) {
            QTest::keyClick(w, char(ch.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}
inline void type(QWidget* w, const QString& text) {
    focus(w);
    keys(w, text);
}

inline void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(w, k, mods);
    QApplication::processEvents();
}

// Replaces a line edit's or spin box's text as a user does: everything
// selected, the new text typed (an empty text erases).
inline void retype(QWidget* w, const QString& text) {
    focus(w);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(w, Qt::Key_Backspace);
    else
        QTest::keyClicks(w, text);
}

// Opens the list of a combo box with a click and picks the entry shown as
// `text` (highlighted as the pointer would, taken with Enter).
inline ::testing::AssertionResult choose(QComboBox* c, const QString& text) {
    const int at = c->findText(text);
    if (at < 0) return ::testing::AssertionFailure() << "no entry " << text.toStdString();
    focus(c);
    click(c);
    QAbstractItemView* view = c->view();
    if (!view->isVisible()) return ::testing::AssertionFailure() << "the list did not open";
    view->setCurrentIndex(c->model()->index(at, c->modelColumn(), c->rootModelIndex()));
    QTest::keyClick(view, Qt::Key_Return);
    QApplication::processEvents();
    return ::testing::AssertionSuccess();
}

// Clicks the one link of a label fitted to its text.
inline void click_link(QLabel* link) { click(link); }

// Clicks the row of a list or item view.
inline void click_row(QAbstractItemView* view, int row) {
    click(view->viewport(), view->visualRect(view->model()->index(row, 0)).center());
}

inline void wheel(QWidget* w, int delta) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

// Runs `f` once the next modal loop (a menu, a box) has started.
template <class F>
void when_modal(F f) {
    QTimer::singleShot(0, [f] { f(); });
}

}  // namespace vm::test
