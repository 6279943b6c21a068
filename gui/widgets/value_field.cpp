#include "gui/widgets/value_field.h"

#include <QLineEdit>

namespace vm::widgets {

namespace {

void select_if_focused(QLineEdit& field) {
    if (field.hasFocus()) field.selectAll();
}

}  // namespace

void show_value(QLineEdit& field, const QString& text) {
    field.setText(text);  // puts the cursor after the text, selecting nothing
    select_if_focused(field);
}

void reselect_on_enter(QLineEdit& field) {
    QObject::connect(&field, &QLineEdit::returnPressed, &field, [f = &field] { select_if_focused(*f); });
}

}  // namespace vm::widgets
