// The one rule of value fields: getting the focus by Tab or by a click
// selects the whole value (a click that drags keeps its own choice, the focus
// coming back from a menu keeps the cursor), so what is typed replaces it; a
// value shown or an Enter handled leaves the whole text selected in the field
// that has the focus, and nothing selected in one without; a page that builds
// its fields anew gives the focused field's successor the focus, selected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "gui/widgets/value_field.h"

namespace vm::widgets {
namespace {

// A shown, active window of two value fields, "10" above "20".
class ValueFieldForm : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = std::make_unique<QWidget>();
        auto* v = new QVBoxLayout(form_.get());
        first_ = new QLineEdit("10", form_.get());
        second_ = new QLineEdit("20", form_.get());
        for (QLineEdit* f : {first_, second_}) {
            f->setAlignment(Qt::AlignRight);  // as the program's number fields stand
            value_field(*f, f == first_ ? "first" : "second");
            v->addWidget(f);
        }
        form_->show();
        QApplication::setActiveWindow(form_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }
    // A click through the window, as the platform delivers a user's: the
    // focus moves before the press reaches the field.
    static void click_at(QLineEdit* f, QPoint at) {
        QTest::mouseClick(f, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> form_;
    QLineEdit* first_ = nullptr;
    QLineEdit* second_ = nullptr;
};

TEST_F(ValueFieldForm, TabOrAClickIntoTheFieldSelectsTheWholeValueSoATypedOneReplacesIt) {
    for (const bool by_click : {false, true}) {
        SCOPED_TRACE(by_click ? "click" : "Tab");
        first_->setText("10");
        second_->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(second_->hasFocus());
        if (by_click)
            click_at(first_, QPoint(4, first_->height() / 2));  // left of the right-aligned text: cursor before it
        else
            QTest::keyClick(second_, Qt::Key_Backtab);
        ASSERT_TRUE(first_->hasFocus());
        EXPECT_EQ(first_->selectedText(), "10");
        QTest::keyClicks(first_, "5");
        EXPECT_EQ(first_->text(), "5") << "never 510 or 105";
    }
    // A click into the field that has the focus already puts the cursor
    // where it lands, to mend the value within.
    first_->setText("10");
    first_->selectAll();
    click_at(first_, QPoint(first_->width() - 3, first_->height() / 2));
    EXPECT_FALSE(first_->hasSelectedText());
    QTest::keyClicks(first_, "5");
    EXPECT_EQ(first_->text(), "105");
}

TEST_F(ValueFieldForm, AClickThatDragsKeepsItsChoiceAndAMenuKeepsTheCursor) {
    first_->setText("12345");
    first_->repaint();  // where the text stands is worked out as it is painted
    second_->setFocus(Qt::OtherFocusReason);
    const int y = first_->height() / 2;
    const int right = first_->width() - 4;
    QTest::mousePress(first_, Qt::LeftButton, {}, QPoint(right, y));
    QTest::mouseMove(first_, QPoint(right - first_->fontMetrics().horizontalAdvance("45"), y));
    QTest::mouseRelease(first_, Qt::LeftButton, {}, QPoint(right - first_->fontMetrics().horizontalAdvance("45"), y));
    ASSERT_TRUE(first_->hasFocus());
    EXPECT_EQ(first_->selectedText(), "45") << "the dragged part, not the whole value";
    // Back from a context menu the field goes on where it stood.
    first_->setCursorPosition(2);
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(first_, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(first_, &in);
    EXPECT_FALSE(first_->hasSelectedText());
    EXPECT_EQ(first_->cursorPosition(), 2);
}

TEST_F(ValueFieldForm, TheFocusedFieldHasItsValueSelectedAfterEnter) {
    first_->setFocus();
    ASSERT_TRUE(first_->hasFocus());
    show_value(*first_, "150");
    show_value(*second_, "90");
    EXPECT_EQ(first_->selectedText(), "150");
    EXPECT_FALSE(second_->hasSelectedText());

    // Enter handled without a new text (a refusal that keeps what was typed).
    int entered = 0;
    QObject::connect(first_, &QLineEdit::returnPressed, first_, [&entered] { ++entered; });
    QTest::keyClicks(first_, "160");
    EXPECT_EQ(first_->text(), "160");
    QTest::keyClick(first_, Qt::Key_Return);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(first_->selectedText(), "160");
    QTest::keyClicks(first_, "7");
    EXPECT_EQ(first_->text(), "7");
}

// A page dropping its fields and making new ones (the properties page after
// every change) gives the focus back to the new field of the focused one's
// name at once, its value selected, or what the user typed since Enter as it
// stood; the focus never wanders on meanwhile. Nothing happens when no named
// field of the page had the focus.
TEST_F(ValueFieldForm, ARebuiltPageGivesTheFocusedFieldsSuccessorTheFocusSelected) {
    auto rebuild = [this] {
        const KeepFieldFocus keep(*form_);
        for (QLineEdit* f : {first_, second_}) {
            f->hide();
            f->setParent(nullptr);
            f->deleteLater();
        }
        first_ = new QLineEdit("45", form_.get());
        second_ = new QLineEdit("46", form_.get());
        value_field(*first_, "first");
        value_field(*second_, "second");
        form_->layout()->addWidget(first_);
        form_->layout()->addWidget(second_);
        EXPECT_EQ(QApplication::focusWidget(), form_.get()) << "the focus waits on the page";
    };
    second_->setFocus();
    rebuild();
    EXPECT_EQ(QApplication::focusWidget(), second_) << "at once: no key typed meanwhile goes astray";
    EXPECT_EQ(second_->selectedText(), "46");
    QTest::keyClicks(second_, "7");
    EXPECT_EQ(second_->text(), "7");
    // Keys typed before the rebuild that follows an Enter stay as typed.
    rebuild();
    EXPECT_EQ(QApplication::focusWidget(), second_);
    EXPECT_EQ(second_->text(), "7");
    EXPECT_FALSE(second_->hasSelectedText());
    QTest::keyClicks(second_, "8");
    EXPECT_EQ(second_->text(), "78");
    QTest::keyClick(second_, Qt::Key_Return);
    rebuild();
    EXPECT_EQ(second_->selectedText(), "46") << "after Enter the value shown anew, selected";

    // A value field of no name is not looked for: the focus stays with it.
    auto* unnamed = new QLineEdit("1", form_.get());
    value_field(*unnamed);
    form_->layout()->addWidget(unnamed);
    unnamed->show();
    unnamed->setFocus();
    {
        const KeepFieldFocus keep(*form_);
        EXPECT_EQ(QApplication::focusWidget(), unnamed);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), unnamed);
}

}  // namespace
}  // namespace vm::widgets
