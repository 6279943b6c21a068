// The program's feedback dialog: the maker's base dialog
// (gui/halvern/feedback.h) with the two attachments the user may add, the
// end of the error log and the program state, and a preview of exactly
// what is sent. Drawing files are never sent.
#pragma once

#include <QString>

#include "gui/halvern/feedback.h"

class QCheckBox;

namespace vm::dialogs {

// The end of the error log, at most `n_chars` code points, starting at a
// whole line where one begins within its first 200 characters; trimmed.
QString log_excerpt(int n_chars = halvern::LOG_CHARS);

// The user's text with the state and log attachments, at most MAX_TOTAL
// code points; the log only where more than 200 characters are left for it.
QString build_message(const QString& text, const QString& log = {}, const QString& context = {});

class VellomarFeedbackDialog : public halvern::FeedbackDialog {
    Q_OBJECT
public:
    explicit VellomarFeedbackDialog(QWidget* parent = nullptr, const QString& ftype = "bug");

    QString message() const override;
    // The box "Treść zgłoszenia" with the message as its details.
    void preview();

protected:
    void type_changed(const QString& code) override;
    void before_send(const QString& code) override;

private:
    QCheckBox* log_box_ = nullptr;
    QCheckBox* state_box_ = nullptr;
};

}  // namespace vm::dialogs
