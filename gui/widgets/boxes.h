// Every message box, question, text or number input and colour dialog of the
// program is shown through this one module. A box is a real Qt box with the
// program's texts and buttons; the module runs it modally, or, when a test or
// a driver has installed an answerer, hands the answerer what the user would
// see and presses the button it names without ever showing the box.
//
//   QMessageBox box(QMessageBox::Question, "Zapisz", "Nadpisać plik?", {}, this);
//   auto* over = box.addButton("Nadpisz", QMessageBox::AcceptRole);
//   box.addButton("Anuluj", QMessageBox::RejectRole);
//   if (boxes::exec(box) == over) ...
//
//   boxes::critical(this, "Błąd zapisu", "Nie udało się zapisać pliku:\n" + path);
//   if (auto name = boxes::get_text(this, "Nowy folder", "Nazwa folderu:", "Nowy folder")) ...
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractButton;
class QWidget;

namespace vm::boxes {

enum class Kind { Message, Text, Number, Item, Color };

// What one box shows: for message boxes the title, main text, informative
// text, details and the button texts in the order Qt lays them out; for inputs
// the label in `text`, the starting value in `informative` and, for a choice,
// the entries in `buttons`.
struct Shown {
    Kind kind = Kind::Message;
    QString title;
    QString text;
    QString informative;
    QString details;
    QStringList buttons;
    QString default_button;  // message boxes: the default button's text
    QString escape_button;   // message boxes: the button Esc or closing presses
    bool rich = false;       // message boxes: the main text is read as markup
};

// The answerer's reply: a button's text (compared trimmed, "&" ignored; "yes",
// "no", "ok", "cancel", "save", "discard", "close" name Qt's standard buttons)
// or the value typed into an input box (a colour as #RRGGBB). Nothing = the
// user closed the box (its escape button; an input cancelled).
using Answer = std::optional<QString>;
using Answerer = std::function<Answer(const Shown&)>;

// Runs a message box the caller built: returns the button pressed, the escape
// button when it was closed (null when it has none).
QAbstractButton* exec(QMessageBox& box);

// The plain boxes: Qt's standard buttons, the escape button pressed when closed.
QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                        const QString& informative = {});
QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    const QString& informative = {});
QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     const QString& informative = {});
QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::StandardButton default_button = QMessageBox::NoButton);

// Input boxes; nothing when cancelled.
std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label, const QString& text = {});
std::optional<int> get_int(QWidget* parent, const QString& title, const QString& label, int value, int min, int max,
                           int step = 1);
std::optional<QString> get_item(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                                int current = 0, bool editable = false);
std::optional<QColor> get_color(QWidget* parent, const QColor& initial, const QString& title);

// The texts of a box's buttons in Qt's layout order (what a user reads).
QStringList button_texts(const QMessageBox& box);

namespace testing {
// Installs (or, with an empty function, removes) the answerer. One per
// process, used on the GUI thread only.
void set_answerer(Answerer answerer);
bool has_answerer();
}  // namespace testing

}  // namespace vm::boxes
