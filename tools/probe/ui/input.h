// A user's actions on a resolved target, through the real input path where
// there is one: pointer events go through the window system's entry (so
// enter, leave, pop-ups and context menus behave as for a user) and keys
// through the shortcut map to the control.
#pragma once

#include <optional>
#include <string>

#include <QString>
#include <Qt>

#include "tools/probe/ui/targets.h"

class QWidget;

namespace vm::probe::ui::input {

void click(const Target& t, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {});
void dclick(const Target& t);
void hover(const Target& t);
void leave(const Target& t);
void focus(const Target& t);
// A key (a Qt key code, or 0 with the character in `text`) pressed and
// released at `w` as the user presses it.
void key(QWidget* w, int code, const QString& text, Qt::KeyboardModifiers m = {});
// Key events for every character of `text` ("\n" is Enter).
void type(QWidget* w, const QString& text);
// Select all, then type (nothing: the field emptied); a one-line field
// then commits as it does when the focus leaves it.
void set(const Target& t, const QString& text);
// A combo entry, list or tree row, tab or menu entry by its text or "#N"
// (from 1), picked as a user picks it; false when there is none.
bool choose(const Target& t, const std::string& entry);
void check(const Target& t, bool on);
// A row of a list, tree or table by its text, or the view's empty space
// (`row` none); clicked, double-clicked or right-clicked.
enum class How { Click, Double, Right };
bool item(const Target& t, const std::optional<std::string>& row, How how);

// The focused control of the application, else `fallback`.
QWidget* focused(QWidget* fallback);

}  // namespace vm::probe::ui::input
