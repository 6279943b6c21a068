#include "gui/widgets/value_field.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace vm::widgets {

namespace {

// The dynamic properties of a value field: its name (present on every one),
// and whether the user has typed into it since its last Enter.
constexpr const char* NAME_PROPERTY = "value_field";
constexpr const char* TYPED_PROPERTY = "value_field_typed";

void select_if_focused(QLineEdit& field) {
    if (field.hasFocus()) field.selectAll();
}

// Watches one field for the rule's focus and mouse events; owned by it.
class ValueFieldRule : public QObject {
public:
    explicit ValueFieldRule(QLineEdit& field) : QObject(&field), field_(field) {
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
            case QEvent::FocusOut: select_on_release_ = false; break;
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
    QLineEdit& field_;
    bool select_on_release_ = false;  // focused by a click still held
};

}  // namespace

void value_field(QLineEdit& field, const QString& name) {
    // The property's presence marks the field; an unnamed one is never kept.
    field.setProperty(NAME_PROPERTY, name);
    field.installEventFilter(new ValueFieldRule(field));
}

void show_value(QLineEdit& field, const QString& text) {
    field.setText(text);  // puts the cursor after the text, selecting nothing
    select_if_focused(field);
}

KeepFieldFocus::KeepFieldFocus(QWidget& page) {
    auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!focused || !page.isAncestorOf(focused)) return;
    const QString name = focused->property(NAME_PROPERTY).toString();
    if (name.isEmpty()) return;
    page_ = &page;
    name_ = name;
    if (focused->property(TYPED_PROPERTY).toBool())
        typing_ = Typing{focused->text(), focused->cursorPosition(), focused->selectionStart(),
                         static_cast<int>(focused->selectedText().size())};
    // The page holds the focus while the field goes: a focused control that
    // is hidden hands the focus on to the next one in the chain.
    page.setFocus(Qt::OtherFocusReason);
}

KeepFieldFocus::~KeepFieldFocus() {
    if (!page_ || name_.isEmpty()) return;
    // Only while the page still holds the focus: the user may have moved on.
    if (QApplication::focusWidget() && QApplication::focusWidget() != page_) return;
    for (QLineEdit* f : page_->findChildren<QLineEdit*>()) {
        if (f->property(NAME_PROPERTY).toString() != name_ || !f->isEnabled()) continue;
        if (f->isHidden() && f->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;  // one on its way out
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
