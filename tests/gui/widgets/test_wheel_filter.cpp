// The wheel-blocking filter: a wheel over a combo or spin box of a form
// changes nothing; the focused variant lets a focused control take it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QWheelEvent>

#include "gui/widgets/wheel_filter.h"

namespace vm::widgets {
namespace {

// sendEvent delivers before it returns, through the event filters on the widget, so a test can
// read the value on the next line. A delta of 120 is one notch: -120 takes a combo from index 0 to
// 1, +120 takes a spin box from 5 to 6.
void wheel(QWidget* w, int delta) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

TEST(WheelFilter, SwallowsTheWheelOverCombosAndSpinBoxes) {
    QWidget form;
    auto* combo = new QComboBox(&form);
    combo->addItems({"a", "b", "c"});
    auto* spin = new QSpinBox(&form);
    spin->setValue(5);
    // No parent, so installing on the form's children does not reach it, and the test deletes it
    // itself.
    auto* free_combo = new QComboBox;
    free_combo->addItems({"a", "b", "c"});
    form.show();
    free_combo->show();
    wheel(free_combo, -120);
    ASSERT_EQ(free_combo->currentIndex(), 1) << "without the filter the wheel changes the value";

    WheelFilter filter(&form);
    filter.install_on_children(&form);
    // Down for the combo, since at index 0 a notch up would change nothing even without the
    // filter.
    wheel(combo, -120);
    wheel(spin, 120);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(spin->value(), 5);
    combo->setFocus();
    wheel(combo, -120);
    EXPECT_EQ(combo->currentIndex(), 0) << "the plain filter swallows even with focus";
    delete free_combo;
}

TEST(WheelFilter, FocusedVariantLetsTheFocusedControlTakeTheWheel) {
    QWidget form;
    auto* combo = new QComboBox(&form);
    combo->addItems({"a", "b", "c"});
    auto* other = new QComboBox(&form);
    other->addItems({"a", "b", "c"});
    WheelFilter filter(&form, true);
    filter.install_on(combo);
    filter.install_on(other);
    form.show();
    form.activateWindow();
    // A widget has focus only while its window is the active one, so this comes before setFocus
    // and the check.
    QApplication::setActiveWindow(&form);
    combo->setFocus();
    ASSERT_TRUE(combo->hasFocus());
    wheel(combo, -120);
    EXPECT_EQ(combo->currentIndex(), 1);
    wheel(other, -120);
    EXPECT_EQ(other->currentIndex(), 0);
}

}  // namespace
}  // namespace vm::widgets
