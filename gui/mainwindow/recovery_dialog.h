// The dialog that offers the copies a crashed window left in the autosave
// folder: one ticked row per copy, and three answers. The caller reads
// `choice()` and `checked()` once it has closed.
//
//   RecoveryDialog d(entries, this);
//   d.exec();
//   if (d.choice() == RecoveryDialog::Choice::Restore)
//       for (const auto& e : d.checked()) restore(e);
//
// Closing the dialog is "Później".
#pragma once

#include <QDialog>

#include <string_view>
#include <vector>

#include "core/services/backup.h"

class QListWidget;

namespace vm {

class RecoveryDialog : public QDialog {
public:
    enum class Choice { Restore, Delete, Later };

    static constexpr std::string_view TITLE = "Przywracanie rysunków";
    static constexpr int MIN_WIDTH = 560;
    static constexpr int ROW_H = 28;
    static constexpr int ROWS_SHOWN = 8;

    explicit RecoveryDialog(std::vector<backup::Entry> entries, QWidget* parent = nullptr);

    Choice choice() const { return choice_; }
    // The entries whose rows are ticked, in list order.
    std::vector<backup::Entry> checked() const;

private:
    std::vector<backup::Entry> entries_;
    QListWidget* list_ = nullptr;
    Choice choice_ = Choice::Later;
};

}  // namespace vm
