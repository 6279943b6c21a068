// The shortcuts window "Skróty i polecenia" (F1, the help command): every
// shortcut, typed command, mouse gesture and input syntax with a one-line
// explanation (help_table.h), a search field and a list of sections. It
// never blocks the program; closing only hides it, so the search text and
// the chosen section are the same when it shows again. Its key column
// follows the command scheme: the main window calls fill() after a change.
#pragma once

#include <QDialog>
#include <QString>

#include <string_view>
#include <vector>

#include "gui/mainwindow/help_table.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace vm {

class HelpDialog : public QDialog {
public:
    explicit HelpDialog(QWidget* parent = nullptr);

    static constexpr std::string_view ALL = help::ALL;
    static constexpr std::string_view TITLE = "Skróty i polecenia";
    static constexpr std::string_view HINT =
        "Polecenie wpisz w pasek poleceń pod rysunkiem i naciśnij Enter (albo Spację).";
    static constexpr std::string_view PLACEHOLDER = "Szukaj… np. okrąg, fasolka, Ctrl+S, zaznacz";
    static constexpr int LIST_WIDTH = 205;
    static constexpr int KEY_COLUMN = 220;

    // Fills the table with the rows the search text and the chosen section
    // show, under the current scheme; header rows when they come from more
    // than one section; the count line; scrolled to the top.
    void fill();
    // Every row's height from its wrapped text (Qt's own fit cuts wrapped
    // text when the style changes fonts or padding).
    void relayout();
    // Size and place on the main window's screen (help::fit_to_area).
    void fit_to_screen();

    // The rows shown now (header rows not counted) and the header rows.
    const std::vector<help::DisplayRow>& shown() const { return shown_; }
    int header_rows() const { return headers_; }
    // How many times the row heights were computed (fill, then the queued turn).
    int relayouts() const { return relayouts_; }

    QLineEdit& search() const { return *search_; }
    QListWidget& sections() const { return *sections_; }
    QTableWidget& table() const { return *table_; }
    QLabel& count_label() const { return *count_; }
    QPushButton& close_button() const { return *close_; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The row heights again on the next turn of the event loop (after a
    // show, a resize or a column resize), once however many ask.
    void queue_relayout();

    QLineEdit* search_ = nullptr;
    QListWidget* sections_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* close_ = nullptr;
    std::vector<help::DisplayRow> shown_;
    int headers_ = 0;
    int relayouts_ = 0;
    bool relayout_queued_ = false;
};

}  // namespace vm
