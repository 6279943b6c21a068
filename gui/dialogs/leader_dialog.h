// The leader dialog: the text on a leader's landing and the mark at the end
// that touches the object. It changes nothing: the caller reads `text()` and
// `mark()` after an accepted run (an empty text is accepted too; the caller
// decides what it means).
//
//   LeaderDialog d(this, old_text, to_key(dim.mark), /*edit=*/true);
//   if (d.exec() == QDialog::Accepted) apply(d.text(), d.mark());
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <string_view>

#include "core/model/dimstyle.h"

class QPlainTextEdit;
class QRadioButton;

namespace vm::dialogs {

class LeaderDialog : public QDialog {
public:
    // The quick-insert texts; a trailing blank lets the user type on.
    static constexpr std::array<std::string_view, 10> QUICK{"Ø",    "°",     "±",      "×",       "2× ",
                                                            "gr. ", "otw. ", "fazka ", "gwint M", "spaw "};

    // `mark` is a key of LEADER_MARKS; any other key chooses the arrow.
    explicit LeaderDialog(QWidget* parent = nullptr, const QString& text = {}, std::string_view mark = "arrow",
                          bool edit = false);

    // The editor's content without leading and trailing line feeds.
    QString text() const;
    // The chosen end mark (the arrow when none is chosen).
    LeaderMark mark() const;

    QPlainTextEdit& editor() const { return *editor_; }

private:
    void insert(const QString& s);

    QPlainTextEdit* editor_ = nullptr;
    std::array<QRadioButton*, 3> marks_{};
};

}  // namespace vm::dialogs
