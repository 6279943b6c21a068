#include "gui/mainwindow/recovery_dialog.h"
#include "gui/widgets/qtext.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vm {

namespace {

constexpr std::string_view NOTE =
    "Przywrócony rysunek otworzy się w nowej zakładce jako niezapisany — sprawdź go i zapisz (Ctrl+S zapyta o "
    "nadpisanie pliku).\nUsuń — kopie zostaną skasowane. Później — kopie zostaną do następnego uruchomienia.";

// The row's tool tip: where the drawing lives, if anywhere.
QString where_of(const backup::Entry& e) {
    for (const char* key : {"save_path", "file_path"})
        if (const std::string p = backup::entry_text(e, key); !p.empty()) return QString::fromStdString(p);
    return "Rysunek nie był jeszcze zapisany";
}

}  // namespace

RecoveryDialog::RecoveryDialog(std::vector<backup::Entry> entries, QWidget* parent)
    : QDialog(parent), entries_(std::move(entries)) {
    setWindowTitle(qstr(TITLE));
    setMinimumWidth(MIN_WIDTH);
    auto* v = new QVBoxLayout(this);

    const int n = static_cast<int>(entries_.size());
    auto* header = new QLabel(this);
    header->setObjectName("header");
    header->setWordWrap(true);
    header->setTextFormat(Qt::RichText);
    header->setText("<b>Program nie został poprawnie zamknięty</b> (błąd, zanik prądu, wyłączenie komputera).<br>" +
                    (n == 1 ? QString("Znaleziono niezapisany rysunek z autozapisu:")
                            : QString("Znaleziono niezapisane rysunki z autozapisu (%1):").arg(n)));
    v->addWidget(header);

    list_ = new QListWidget(this);
    list_->setObjectName("entries");
    for (const backup::Entry& e : entries_) {
        auto* item = new QListWidgetItem(QString::fromStdString(backup::describe(e)), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setToolTip(where_of(e));
    }
    list_->setMaximumHeight(ROW_H * std::min(n, ROWS_SHOWN) + 12);
    v->addWidget(list_);

    auto* note = new QLabel(qstr(NOTE), this);
    note->setObjectName("note");
    note->setWordWrap(true);
    note->setStyleSheet("color: #5A554E;");
    v->addWidget(note);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* restore = buttons->addButton("Przywróć zaznaczone", QDialogButtonBox::AcceptRole);
    QPushButton* remove = buttons->addButton("Usuń", QDialogButtonBox::DestructiveRole);
    QPushButton* later = buttons->addButton("Później", QDialogButtonBox::RejectRole);
    restore->setDefault(true);
    connect(restore, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Restore;
        accept();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Delete;
        accept();
    });
    connect(later, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Later;
        reject();
    });
    v->addWidget(buttons);
}

std::vector<backup::Entry> RecoveryDialog::checked() const {
    std::vector<backup::Entry> out;
    for (int i = 0; i < list_->count() && i < static_cast<int>(entries_.size()); ++i)
        if (list_->item(i)->checkState() == Qt::Checked) out.push_back(entries_[static_cast<std::size_t>(i)]);
    return out;
}

}  // namespace vm
