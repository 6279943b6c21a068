#include "gui/widgets/value_field.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace vm::widgets {

namespace {

void select_if_focused(QLineEdit& field) {
    if (field.hasFocus()) field.selectAll();
}

// Watches one field for the rule's focus and mouse events; owned by it.
class ValueFieldRule : public QObject {
public:
    explicit ValueFieldRule(QLineEdit& field) : QObject(&field), field_(field) {
        connect(&field, &QLineEdit::returnPressed, this, [this] { select_if_focused(field_); });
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

void value_field(QLineEdit& field) { field.installEventFilter(new ValueFieldRule(field)); }

void show_value(QLineEdit& field, const QString& text) {
    field.setText(text);  // puts the cursor after the text, selecting nothing
    select_if_focused(field);
}

}  // namespace vm::widgets
