/*
 * Keeps the command log as list items, each holding its kind and bare text beside the decorated
 * line on show. Entries arrive through add, which drops the oldest ones past the limit. Running a
 * command again and clearing the log outside this window are left to the callbacks run_again and
 * on_clear, and either may be unset.
 */
#include "gui/cmdline/history_window.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/mainwindow/main_window.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

// The bare text is stored apart from the shown one, so the "▶ " marker never ends up in a command
// that is run again.
constexpr int KIND_ROLE = Qt::UserRole;
constexpr int TEXT_ROLE = Qt::UserRole + 1;

}  // namespace

HistoryWindow::HistoryWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(qstr(TITLE));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    resize(720, 420);
    auto* v = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    QFont mono;
    mono.setFamilies({"Consolas", "Courier New"});
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    list_->setFont(mono);
    v->addWidget(list_, 1);
    auto* row = new QHBoxLayout();
    auto* hint = new QLabel(qstr(HINT), this);
    hint->setStyleSheet("color: #7A746C;");
    row->addWidget(hint, 1);
    copy_ = new QPushButton("Kopiuj", this);
    clear_ = new QPushButton("Wyczyść", this);
    close_ = new QPushButton("Zamknij", this);
    for (QPushButton* b : {copy_, clear_, close_}) {
        b->setAutoDefault(false);  // Enter in the list is no button press
        row->addWidget(b);
    }
    v->addLayout(row);
    connect(copy_, &QPushButton::clicked, this, [this] { copy_all(); });
    connect(clear_, &QPushButton::clicked, this, [this] { clear_log(); });
    // Hiding instead of destroying keeps the list and its entries for the next time the window is
    // shown.
    connect(close_, &QPushButton::clicked, this, &QWidget::hide);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) { activated(it); });
}

void HistoryWindow::add(const QString& kind, const QString& text) {
    // Any kind other than "cmd" is shown as a message.
    const bool cmd = kind == "cmd";
    auto* it = new QListWidgetItem((cmd ? "▶ " : "   ") + text);
    it->setData(KIND_ROLE, kind);
    it->setData(TEXT_ROLE, text);
    if (cmd) {
        QFont f = list_->font();
        f.setBold(true);
        it->setFont(f);
        it->setForeground(QColor("#C8410A"));
    }
    // The new entry goes in before the trim, so a full list briefly holds one more and then loses
    // row 0, the oldest. takeItem hands over ownership, hence the delete.
    list_->addItem(it);
    while (list_->count() > LOG_LIMIT) delete list_->takeItem(0);
    list_->scrollToBottom();
}

void HistoryWindow::copy_all() {
    QStringList lines;
    // Copies the shown text, so the markers and indents go to the clipboard too.
    for (int i = 0; i < list_->count(); ++i) lines << list_->item(i)->text();
    QApplication::clipboard()->setText(lines.join('\n'));
}

void HistoryWindow::clear_log() {
    list_->clear();
    if (on_clear) on_clear();
}

void HistoryWindow::activated(QListWidgetItem* item) {
    // Messages ignore the double click. For a command shown as "▶ L", run_again receives "L".
    if (!item || item->data(KIND_ROLE).toString() != "cmd") return;
    if (run_again) run_again(item->data(TEXT_ROLE).toString());
}

void HistoryWindow::keyPressEvent(QKeyEvent* e) {
    // Escape is handled here, so it does not go through QDialog's own reject.
    if (e->key() == Qt::Key_F2 || e->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace vm
