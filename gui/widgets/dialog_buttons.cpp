#include "gui/widgets/dialog_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace vm::widgets {

OkCancel ok_cancel(QDialog* dialog, const QString& ok_text) {
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton(ok_text, QDialogButtonBox::AcceptRole);
    ok->setObjectName("ok");
    QPushButton* cancel = box->addButton("Anuluj", QDialogButtonBox::RejectRole);
    cancel->setObjectName("cancel");
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return {box, ok, cancel};
}

}  // namespace vm::widgets
