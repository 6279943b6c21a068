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
//   again, also when Enter's handler shows the value anew (`show_value`) and
//   when the page rebuilds its fields after Enter (`KeepFieldFocus`): the
//   next value typed replaces it ("40", Enter, "45", Enter is 45, never
//   4045).
// - A field that shows a value of the drawing (`Leaving::Applies`) takes
//   what was typed when the user leaves it for another control (Tab,
//   Shift+Tab, a click elsewhere, a shortcut) as its Enter does, so what it
//   shows is what the drawing holds: 110, Tab, 70, Enter moves a centre to
//   (110; 70). Leaving it unchanged (nothing typed since the value was shown
//   or entered, or typed back as it was) applies nothing. Losing the focus
//   to another window, a context menu or the program itself applies nothing
//   either: the user has not moved on, and comes back to the text as it
//   stood. Esc puts the value shown back. A field whose Enter sends a
//   request of its own (`Leaving::KeepsText`: a vector, a size to draw)
//   keeps its text when left, to be sent later.
//
//   auto* f = new QLineEdit;
//   connect(f, &QLineEdit::returnPressed, this, [this] { apply(); });
//   widgets::value_field(*f, "Średnica");   // named: kept across rebuilds
//   widgets::show_value(*f, "150");         // a focused field: "150" selected
//
//   void Page::refresh() {
//       widgets::KeepFieldFocus keep(*this);  // notes the focused value field
//       ...                                   // drops the fields, builds new ones
//   }                                         // the new "Średnica" takes the focus, selected
#pragma once

#include <QPointer>
#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

namespace vm::widgets {

// What leaving a changed field does (see the rule above).
enum class Leaving {
    Applies,    // as Enter: the field shows a value of the drawing
    KeepsText,  // nothing: its Enter sends a request of its own
};

// Gives `field` the rule above. `name` (unique within its page) lets
// `KeepFieldFocus` find the field's successor after a rebuild; a field that
// lives as long as its page needs none. Call it after the field's own Enter
// handlers are connected, or with handlers that leave its text alone or put
// it with `show_value`, so that the selection after Enter is made last. The
// text the field has now is the value it shows, until `show_value`.
void value_field(QLineEdit& field, const QString& name = {}, Leaving leaving = Leaving::Applies);

// Puts `text` into the field as the value it shows; while the field has the
// keyboard focus its whole text is selected (a field without the focus shows
// it as usual).
void show_value(QLineEdit& field, const QString& text);

// Made before a page drops and builds its value fields anew: when one of the
// page's named value fields has the keyboard focus, the page holds the focus
// meanwhile (so that no key and no focus wanders to whatever control comes
// next), and at the end of the scope the page's new field of the same name
// takes it back at once, with its whole text selected; or, when the user has
// typed into the field since its last Enter (keys quicker than the rebuild
// after that Enter), with what was typed, as it stood. Another control of the
// page that has the focus (a list Tab went to from a field whose value it
// took) is found again by its object name. Without such a control nothing
// happens.
class KeepFieldFocus {
public:
    explicit KeepFieldFocus(QWidget& page);
    ~KeepFieldFocus();
    KeepFieldFocus(const KeepFieldFocus&) = delete;
    KeepFieldFocus& operator=(const KeepFieldFocus&) = delete;

private:
    struct Typing {
        QString text;
        int cursor = 0;
        int start = -1;  // the selection's start; -1 for none
        int length = 0;
    };
    QPointer<QWidget> page_;
    QString name_;                  // the focused field's name; empty when none had the focus
    bool object_name_ = false;      // `name_` is another control's object name
    std::optional<Typing> typing_;  // what was typed since its last Enter
};

}  // namespace vm::widgets
