/*
 * Builds a dialog's confirm and cancel buttons in one box and wires both to the dialog, which also
 * owns the box.
 */
#include "gui/widgets/dialog_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "gui/theme.h"

namespace vm::widgets {

OkCancel ok_cancel(QDialog* dialog, const QString& ok_text, OkLook look) {
    auto* box = new QDialogButtonBox(dialog);
    auto* ok = new QPushButton(ok_text);
    ok->setObjectName(look == OkLook::Primary ? QString::fromUtf8(theme::PRIMARY_BUTTON.data()) : QString("ok"));
    box->addButton(ok, QDialogButtonBox::AcceptRole);
    QPushButton* cancel = box->addButton("Anuluj", QDialogButtonBox::RejectRole);
    cancel->setObjectName("cancel");
    // Both targets are virtual slots, so an override in the derived dialog runs although the base
    // class is named here.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return {box, ok, cancel};
}

}  // namespace vm::widgets
