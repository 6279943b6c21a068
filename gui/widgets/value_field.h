// The one rule of the fields a value is typed in (the selection bar, the
// properties page, the options bar): what is typed replaces the value shown,
// never joins it.
//
// - Getting the keyboard focus selects the whole text, by Tab and by a click
//   alike. A click gives the focus before its press reaches the field, and
//   the press puts the cursor where it landed: its release selects the whole
//   text again, unless the click dragged a selection of its own. Getting the
//   focus back from a context menu or another window keeps the field's own
//   selection and cursor.
// - After Enter a field that keeps the focus has its whole text selected
//   again, also when Enter's handler shows the value anew (`show_value`):
//   the next value typed replaces it ("40", Enter, "45", Enter is 45, never
//   4045).
//
//   auto* f = new QLineEdit;
//   connect(f, &QLineEdit::returnPressed, this, [this] { apply(); });
//   widgets::value_field(*f);
//   widgets::show_value(*f, "150");         // a focused field: "150" selected
#pragma once

#include <QString>

class QLineEdit;

namespace vm::widgets {

// Gives `field` the rule above. Call it after the field's own Enter handlers
// are connected, or with handlers that leave its text alone or put it with
// `show_value`, so that the selection after Enter is made last.
void value_field(QLineEdit& field);

// Puts `text` into the field; while the field has the keyboard focus its
// whole text is selected (a field without the focus shows it as usual).
void show_value(QLineEdit& field, const QString& text);

}  // namespace vm::widgets
