// The one rule of value fields: getting the focus by Tab or by a click
// selects the whole value (a click that drags keeps its own choice, the focus
// coming back from a menu keeps the cursor), so what is typed replaces it; a
// value shown or an Enter handled leaves the whole text selected in the field
// that has the focus, and nothing selected in one without; a changed field
// left for another control is entered once, Esc puts its value back; a page
// that builds its fields anew gives the focused field's successor the focus,
// selected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <utility>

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

// A changed field left for another control (Tab, Shift+Tab, a click) is
// entered once, as Enter enters it; a field left unchanged (nothing typed,
// or typed back as it was) is not.
TEST_F(ValueFieldForm, AChangedFieldLeftForAnotherControlIsEnteredOnce) {
    int entered = 0;
    QObject::connect(first_, &QLineEdit::returnPressed, first_, [&entered] { ++entered; });
    const std::pair<const char*, std::function<void()>> leaves[] = {
        {"Tab", [this] { QTest::keyClick(first_, Qt::Key_Tab); }},
        {"Shift+Tab", [this] { QTest::keyClick(first_, Qt::Key_Backtab); }},
        {"a click", [this] { click_at(second_, second_->rect().center()); }},
    };
    for (const auto& [how, leave] : leaves) {
        SCOPED_TRACE(how);
        entered = 0;
        second_->setFocus(Qt::OtherFocusReason);
        click_at(first_, first_->rect().center());
        ASSERT_TRUE(first_->hasFocus());
        QTest::keyClicks(first_, "15");
        leave();
        ASSERT_TRUE(second_->hasFocus());
        EXPECT_EQ(entered, 1);
        // Back in and out again without a key: nothing more.
        click_at(first_, first_->rect().center());
        leave();
        EXPECT_EQ(entered, 1);
        show_value(*first_, "10");
        // Typed as it stood: nothing changes, nothing entered.
        click_at(first_, first_->rect().center());
        QTest::keyClicks(first_, "10");
        leave();
        EXPECT_EQ(entered, 1) << "typed as it stood";
    }
}

// Losing the focus without moving on (another window, a context menu, the
// program holding the focus while a page is rebuilt) enters nothing, and the
// text stays as typed; Esc puts the value shown back, so leaving then enters
// nothing either.
TEST_F(ValueFieldForm, OnlyTheUserMovingOnEntersAndEscPutsTheValueBack) {
    int entered = 0;
    QObject::connect(first_, &QLineEdit::returnPressed, first_, [&entered] { ++entered; });
    second_->setFocus(Qt::OtherFocusReason);
    click_at(first_, first_->rect().center());
    QTest::keyClicks(first_, "15");
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(first_, &out);
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(first_, &in);
    }
    second_->setFocus(Qt::OtherFocusReason);
    first_->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(entered, 0);
    EXPECT_EQ(first_->text(), "15");
    QTest::keyClick(first_, Qt::Key_Escape);
    EXPECT_EQ(first_->text(), "10");
    EXPECT_EQ(first_->selectedText(), "10") << "the next value typed replaces it";
    QTest::keyClick(first_, Qt::Key_Tab);
    EXPECT_EQ(entered, 0);
    // A value shown anew is what Esc puts back.
    show_value(*first_, "12");
    QTest::keyClicks(first_, "3");
    QTest::keyClick(first_, Qt::Key_Escape);
    EXPECT_EQ(first_->text(), "12");
}

// A field whose Enter sends a request of its own (the options bar's vector)
// keeps what was typed when left, for the request to come; Esc leaves it too.
TEST_F(ValueFieldForm, AFieldThatKeepsItsTextWhenLeftEntersNothing) {
    auto* vector = new QLineEdit("0", form_.get());
    value_field(*vector, {}, Leaving::KeepsText);
    form_->layout()->addWidget(vector);
    vector->show();
    int entered = 0;
    QObject::connect(vector, &QLineEdit::returnPressed, vector, [&entered] { ++entered; });
    click_at(vector, vector->rect().center());
    QTest::keyClicks(vector, "15");
    QTest::keyClick(vector, Qt::Key_Escape);
    click_at(first_, first_->rect().center());
    EXPECT_EQ(entered, 0);
    EXPECT_EQ(vector->text(), "15");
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

    // Another control of the page (a list Tab went to) is found by its
    // object name.
    auto rebuild_list = [this] {
        const KeepFieldFocus keep(*form_);
        for (QComboBox* old : form_->findChildren<QComboBox*>()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        auto* list = new QComboBox(form_.get());
        list->setObjectName("list");
        form_->layout()->addWidget(list);
        return list;
    };
    QComboBox* list = rebuild_list();
    list->show();
    list->setFocus();
    list = rebuild_list();
    EXPECT_EQ(QApplication::focusWidget(), list);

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
