// The dialog that tells the user about an uncaught error of a new kind: the
// drawing is safe, the running command was stopped, please save and send the
// log. Non-modal, so the user can go on working and save at once.
#pragma once

#include <QDialog>
#include <QString>

#include <exception>

#include "core/services/throw_trace.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vm {

class ErrorDialog : public QDialog {
public:
    ErrorDialog(std::exception_ptr e, const throw_trace::Trace& trace, QWidget* parent = nullptr);

    // Errors of new kinds that came while the dialog was open: adds n to the
    // running total shown in the red line.
    void add_more(int n);
    int more() const { return more_; }
    // The program description, the state, the details and the log's path.
    QString text_for_clipboard() const;

    // The parts, for the program's own checks.
    QLabel* more_label() const { return more_label_; }
    QPlainTextEdit* details() const { return details_; }
    QPushButton* details_button() const { return details_btn_; }
    QPushButton* copy_button() const { return copy_btn_; }
    QPushButton* log_button() const { return log_btn_; }
    QPushButton* primary_button() const { return primary_btn_; }

private:
    void toggle_details();

    int more_ = 0;
    QString log_path_;
    QLabel* more_label_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QPushButton* details_btn_ = nullptr;
    QPushButton* copy_btn_ = nullptr;
    QPushButton* log_btn_ = nullptr;
    QPushButton* primary_btn_ = nullptr;
};

}  // namespace vm
