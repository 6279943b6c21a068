/*
 * Fills a form from the panel's present state and turns the widgets back into a PanelConfig on
 * demand. The constructor lists the pages in the panel's order; from then on the widgets hold the
 * whole state. move_current reorders the list itself, so result_cfg gets the new order just by
 * walking the rows. accept asks the same result_cfg whether the dialog may close.
 */
#include "gui/panels/panel_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/panels/side_panel.h"
#include "gui/widgets/icons.h"

namespace vm::panels {

namespace {

constexpr int MIN_WIDTH = 380;
constexpr int ARROW_W = 40;

}  // namespace

PanelSettingsDialog::PanelSettingsDialog(const SidePanel& panel, const QString& side, bool locked, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Panel boczny");
    setMinimumWidth(MIN_WIDTH);
    auto* v = new QVBoxLayout(this);

    auto* group = new QGroupBox("Zakładki — ptaszek = widoczna, strzałki = kolejność", this);
    auto* gh = new QHBoxLayout(group);
    list_ = new QListWidget(group);
    for (const QString& key : panel.order()) {
        auto* item = new QListWidgetItem(icons::icon(panel.icon_name(key).toStdString()), panel.title(key), list_);
        // The row shows a title, so the key travels in UserRole; result_cfg reads it back from
        // there.
        item->setData(Qt::UserRole, key);
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsDropEnabled);
        // A list item draws its check box once it has a check state, so hidden pages need an
        // explicit Unchecked.
        item->setCheckState(panel.visible().contains(key) ? Qt::Checked : Qt::Unchecked);
    }
    // Without a current row the arrows would do nothing until a row is clicked.
    if (list_->count() > 0) list_->setCurrentRow(0);
    gh->addWidget(list_, 1);
    auto* arrows = new QVBoxLayout;
    up_ = new QPushButton("↑", group);
    down_ = new QPushButton("↓", group);
    up_->setFixedWidth(ARROW_W);
    down_->setFixedWidth(ARROW_W);
    arrows->addWidget(up_);
    arrows->addWidget(down_);
    arrows->addStretch(1);
    gh->addLayout(arrows);
    v->addWidget(group);
    connect(up_, &QPushButton::clicked, this, [this] { move_current(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { move_current(1); });

    auto* side_row = new QHBoxLayout;
    side_row->addWidget(new QLabel("Strona:", this));
    left_ = new QRadioButton("lewa", this);
    right_ = new QRadioButton("prawa", this);
    auto* sides = new QButtonGroup(this);
    // One of the two stays chosen. Any side but "left" selects the right button, so result_cfg can
    // ask left_ alone.
    sides->setExclusive(true);
    sides->addButton(left_);
    sides->addButton(right_);
    (side == "left" ? left_ : right_)->setChecked(true);
    side_row->addWidget(left_);
    side_row->addWidget(right_);
    side_row->addStretch(1);
    v->addLayout(side_row);

    lock_ = new QCheckBox("Zablokuj panel boczny (stały — bez autoukrywania)", this);
    lock_->setChecked(locked);
    lock_->setToolTip(
        "Odznaczone: przy krawędzi zostaje pasek z ikonami, najechanie wysuwa panel nad rysunek, "
        "zjechanie chowa. To samo robi pinezka w nagłówku panelu.");
    v->addWidget(lock_);

    auto* note = new QLabel(
        "Wyłączona zakładka pokaże się na chwilę, gdy jej polecenie zostanie użyte "
        "(LA, Ctrl+B, Ctrl+D…).",
        this);
    note->setWordWrap(true);
    note->setStyleSheet("color: #8A8680; font-size: 10px;");
    v->addWidget(note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText("Anuluj");
    connect(buttons, &QDialogButtonBox::accepted, this, &PanelSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
}

void PanelSettingsDialog::move_current(int step) {
    const int row = list_->currentRow();
    const int to = row + step;
    // No current row gives -1. In a list of 4, row 0 with step -1 gives -1 and row 3 with step 1
    // gives 4; both leave the list as it is.
    if (row < 0 || to < 0 || to >= list_->count()) return;
    // takeItem hands the item over with its key and tick, and insertItem gives it back to the
    // list. The target counts rows after the removal: moving A by 1 in A B C leaves B C, then B A
    // C.
    QListWidgetItem* item = list_->takeItem(row);
    list_->insertItem(to, item);
    // The moved page stays current, so repeated clicks carry it further.
    list_->setCurrentRow(to);
}

PanelConfig PanelSettingsDialog::result_cfg() const {
    PanelConfig cfg;
    for (int i = 0; i < list_->count(); ++i) {
        const QListWidgetItem* item = list_->item(i);
        const QString key = item->data(Qt::UserRole).toString();
        cfg.order << key;
        if (item->checkState() == Qt::Checked) cfg.visible << key;
    }
    cfg.side = left_->isChecked() ? "left" : "right";
    cfg.locked = lock_->isChecked();
    return cfg;
}

void PanelSettingsDialog::accept() {
    if (result_cfg().visible.isEmpty()) {
        list_->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace vm::panels
