// The OK and "Anuluj" buttons of the program's dialogs: in a button box,
// connected to the dialog's accept and reject (so a dialog that overrides
// them, to check its values or to undo live changes, gets every press).
//
//   auto [box, ok, cancel] = widgets::ok_cancel(this);
//   ok->setText("Wstaw");
//   layout->addWidget(box);
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QString>

namespace vm::widgets {

struct OkCancel {
    QDialogButtonBox* box;
    QPushButton* ok;      // object name "ok"
    QPushButton* cancel;  // object name "cancel"
};

OkCancel ok_cancel(QDialog* dialog, const QString& ok_text = "OK");

}  // namespace vm::widgets
