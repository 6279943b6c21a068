#include "gui/widgets/value_field.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace vm::widgets {

namespace {

// The dynamic properties of a value field: its name (present on every one),
// whether the user has typed into it since its last Enter or value shown, and
// the value it shows.
constexpr const char* NAME_PROPERTY = "value_field";
constexpr const char* TYPED_PROPERTY = "value_field_typed";
constexpr const char* SHOWN_PROPERTY = "value_field_shown";

void select_if_focused(QLineEdit& field) {
    if (field.hasFocus()) field.selectAll();
}

// Whether the focus leaves for another control because the user moved on.
// Another window, a context menu or the program moving the focus (a page
// holding it while it rebuilds) is no such move.
bool user_moves_on(Qt::FocusReason reason) {
    switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason: return true;
        default: return false;
    }
}

// Watches one field for the rule's focus, key and mouse events; owned by it.
class ValueFieldRule : public QObject {
public:
    ValueFieldRule(QLineEdit& field, Leaving leaving) : QObject(&field), field_(field), leaving_(leaving) {
        connect(&field, &QLineEdit::textEdited, this, [this] { field_.setProperty(TYPED_PROPERTY, true); });
        connect(&field, &QLineEdit::returnPressed, this, [this] {
            field_.setProperty(TYPED_PROPERTY, false);
            select_if_focused(field_);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &field_) return false;
        switch (event->type()) {
            case QEvent::FocusIn: {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                // Back from a context menu or another window the user goes on
                // where the text stood (a part chosen to copy stays chosen).
                if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) break;
                field_.selectAll();
                select_on_release_ = reason == Qt::MouseFocusReason;
                break;
            }
            case QEvent::FocusOut:
                select_on_release_ = false;
                // Left for another control: taken as Enter takes it, once
                // (Enter clears what was typed).
                if (leaving_ == Leaving::Applies && changed() &&
                    user_moves_on(static_cast<QFocusEvent*>(event)->reason()) && field_.hasAcceptableInput())
                    emit field_.returnPressed();
                break;
            case QEvent::KeyPress:
                if (leaving_ == Leaving::Applies && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                    const QString shown = field_.property(SHOWN_PROPERTY).toString();
                    if (field_.text() != shown) show_value(field_, shown);
                }
                break;
            case QEvent::MouseButtonRelease:
                // The release of the click that gave the focus: its press put
                // the cursor where it landed; a drag that chose part of the
                // text keeps its choice. The field takes no drags of text, so
                // its own release leaves the selection as it finds it.
                if (select_on_release_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                    select_on_release_ = false;
                    if (!field_.hasSelectedText()) field_.selectAll();
                }
                break;
            default: break;
        }
        return false;
    }

private:
    // Typed into since its last Enter or value shown, and not as it was.
    bool changed() const {
        return field_.property(TYPED_PROPERTY).toBool() && field_.text() != field_.property(SHOWN_PROPERTY).toString();
    }

    QLineEdit& field_;
    Leaving leaving_;
    bool select_on_release_ = false;  // focused by a click still held
};

}  // namespace

void value_field(QLineEdit& field, const QString& name, Leaving leaving) {
    // The property's presence marks the field; an unnamed one is never kept.
    field.setProperty(NAME_PROPERTY, name);
    field.setProperty(SHOWN_PROPERTY, field.text());
    field.installEventFilter(new ValueFieldRule(field, leaving));
}

void show_value(QLineEdit& field, const QString& text) {
    field.setProperty(SHOWN_PROPERTY, text);
    field.setProperty(TYPED_PROPERTY, false);
    field.setText(text);  // puts the cursor after the text, selecting nothing
    select_if_focused(field);
}

namespace {

// A control of a rebuilt page that can take the focus: enabled and not one
// on its way out (hidden by the page).
bool can_take_focus(const QWidget& w) {
    return w.isEnabled() && !(w.isHidden() && w.testAttribute(Qt::WA_WState_ExplicitShowHide));
}

}  // namespace

KeepFieldFocus::KeepFieldFocus(QWidget& page) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !page.isAncestorOf(focused)) return;
    auto* field = qobject_cast<QLineEdit*>(focused);
    const QString name = field ? field->property(NAME_PROPERTY).toString() : QString();
    if (!name.isEmpty()) {
        name_ = name;
        if (field->property(TYPED_PROPERTY).toBool())
            typing_ = Typing{field->text(), field->cursorPosition(), field->selectionStart(),
                             static_cast<int>(field->selectedText().size())};
    } else if (!field && !focused->objectName().isEmpty()) {
        name_ = focused->objectName();
        object_name_ = true;
    } else {
        return;
    }
    page_ = &page;
    // The page holds the focus while the control goes: a focused control
    // that is hidden hands the focus on to the next one in the chain.
    page.setFocus(Qt::OtherFocusReason);
}

KeepFieldFocus::~KeepFieldFocus() {
    if (!page_ || name_.isEmpty()) return;
    // Only while the page still holds the focus: the user may have moved on.
    if (QApplication::focusWidget() && QApplication::focusWidget() != page_) return;
    if (object_name_) {
        for (QWidget* w : page_->findChildren<QWidget*>(name_)) {
            if (!can_take_focus(*w)) continue;
            // Shown now with the new boxes that hold it, as a field is below.
            for (QWidget* a = w; a && a != page_; a = a->parentWidget())
                if (a->isHidden() && !a->testAttribute(Qt::WA_WState_ExplicitShowHide)) a->show();
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
        return;
    }
    for (QLineEdit* f : page_->findChildren<QLineEdit*>()) {
        if (f->property(NAME_PROPERTY).toString() != name_ || !can_take_focus(*f)) continue;
        // Shown now, not on the next turn as new controls are: until it
        // takes the focus a key typed would reach the page and be lost.
        f->show();
        f->setFocus(Qt::OtherFocusReason);
        if (!typing_) {
            f->selectAll();
            return;
        }
        f->setText(typing_->text);
        if (typing_->start >= 0 && typing_->length > 0)
            f->setSelection(typing_->start, typing_->length);
        else
            f->setCursorPosition(typing_->cursor);
        f->setProperty(TYPED_PROPERTY, true);
        return;
    }
}

}  // namespace vm::widgets
