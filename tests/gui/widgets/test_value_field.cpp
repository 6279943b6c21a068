// Value fields that keep the focus after Enter: a value shown or an Enter
// handled leaves the whole text selected in the field that has the focus
// (the next value typed replaces it), and nothing selected in one without.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "gui/widgets/value_field.h"

namespace vm::widgets {
namespace {

TEST(ValueField, TheFocusedFieldHasItsValueSelectedAfterEnter) {
    QWidget form;
    auto* focused = new QLineEdit(&form);
    auto* other = new QLineEdit(&form);
    other->move(0, 40);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    focused->setFocus();
    ASSERT_TRUE(focused->hasFocus());

    show_value(*focused, "150");
    show_value(*other, "90");
    EXPECT_EQ(focused->selectedText(), "150");
    EXPECT_FALSE(other->hasSelectedText());

    // Enter handled without a new text (a refusal that keeps what was typed).
    int entered = 0;
    QObject::connect(focused, &QLineEdit::returnPressed, focused, [&entered] { ++entered; });
    reselect_on_enter(*focused);
    QTest::keyClicks(focused, "160");
    EXPECT_EQ(focused->text(), "160");
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(focused->selectedText(), "160");
    QTest::keyClicks(focused, "7");
    EXPECT_EQ(focused->text(), "7");
}

}  // namespace
}  // namespace vm::widgets
