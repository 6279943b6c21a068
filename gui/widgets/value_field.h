// Fields that take a typed value on Enter and keep the keyboard focus: once
// the value is taken (or refused and shown back), the whole text stands
// selected again, so the next value typed replaces it instead of joining it
// ("150", Enter, then "160" is 160, never 150160). The selection bar, the
// properties page and the options bar use these for every such field.
//
//   auto* f = new QLineEdit;
//   connect(f, &QLineEdit::returnPressed, this, [this] { apply(); });
//   widgets::reselect_on_enter(*f);        // after the field's own handlers
//   widgets::show_value(*f, "150");        // a focused field: "150" selected
#pragma once

#include <QString>

class QLineEdit;

namespace vm::widgets {

// Puts `text` into the field; while the field has the keyboard focus its
// whole text is selected (a field without the focus shows it as usual).
void show_value(QLineEdit& field, const QString& text);

// After every Enter in the field a field that still has the focus selects
// its whole text. Connect it after the field's own Enter handlers, which
// then run first.
void reselect_on_enter(QLineEdit& field);

}  // namespace vm::widgets
