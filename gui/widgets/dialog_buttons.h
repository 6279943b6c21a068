// The OK and "Anuluj" buttons of the program's dialogs: in a button box,
// connected to the dialog's accept and reject (so a dialog that overrides
// them, to check its values or to undo live changes, gets every press).
// Where the dialog's OK is the theme's primary button it is named so before
// the box takes it, so the theme's rule is the one it is styled with.
//
//   auto [box, ok, cancel] = widgets::ok_cancel(this, "Zapisz DXF", widgets::OkLook::Primary);
//   layout->addWidget(box);
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QString>

namespace vm::widgets {

struct OkCancel {
    QDialogButtonBox* box;
    QPushButton* ok;      // object name "ok", or "btn_primary" for the primary look
    QPushButton* cancel;  // object name "cancel"
};

enum class OkLook { Plain, Primary };

OkCancel ok_cancel(QDialog* dialog, const QString& ok_text = "OK", OkLook look = OkLook::Plain);

}  // namespace vm::widgets
