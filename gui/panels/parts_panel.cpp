/*
 * Shows a drawing's part groups as a three-column list, with a summary line and a column of
 * buttons below. Groups come in through set_groups, which rebuilds the rows and the summary;
 * requests go out as signals that carry a position number or nothing. That number is stored in the
 * row itself, and the click handlers, current_number and select_number read it through number_of.
 * The buttons are made in one loop from a table that pairs texts with signals.
 */
#include "gui/panels/parts_panel.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

#include "core/analysis/parts.h"
#include "core/geom/num.h"
#include "gui/theme.h"
#include "gui/widgets/icons.h"
#include "gui/widgets/qtext.h"

namespace vm::panels {

namespace {

// The workflow's buttons, top to bottom; the first is the page's primary one.
struct ButtonRow {
    std::string_view text;
    // A pointer to the signal's member function, which lets one loop connect all the buttons.
    void (PartsPanel::*signal)();
    std::string_view tip;
    std::string_view icon;
};
// The order here is both the order on the page and the index in buttons(), so moving a row shifts
// the index for callers.
const std::array<ButtonRow, 5> BUTTONS{{
    {"Wykryj detale", &PartsPanel::detect, "Rozpoznaje osobne detale w złożeniu (także nachodzące na siebie)",
     "parts_detect"},
    {"Rozłóż detale z wymiarami", &PartsPanel::layout,
     "Kopia każdej pozycji obok złożenia, zwymiarowana automatycznie, na własnej warstwie. PDF „Złożenie + detale” "
     "robi z tego osobne arkusze.",
     "parts_layout"},
    {"Wymiaruj w miejscu", &PartsPanel::dim_in_place,
     "Automatyczne wymiary na zaznaczonej pozycji — bez kopiowania (np. pojedynczy detal z lasera)", "dim_auto"},
    {"Nowy detal z zaznaczenia", &PartsPanel::from_selection,
     "Zaznaczone obiekty stają się osobnym detalem (ręczna poprawka rozpoznania)", "part_new"},
    {"Usuń pozycję z listy", &PartsPanel::remove_group, "Pozycja znika z listy, geometria zostaje", "erase"},
}};

constexpr int ROW_NUMBER = Qt::UserRole;

// No item gives no number. An item without the stored value would read as 0, since toInt yields 0
// for empty data.
std::optional<int> number_of(const QTreeWidgetItem* item) {
    if (!item) return std::nullopt;
    return item->data(0, ROW_NUMBER).toInt();
}

}  // namespace

PartsPanel::PartsPanel(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);

    list_ = new QTreeWidget(this);
    list_->setColumnCount(3);
    list_->setHeaderLabels({"Poz.", "Nazwa", "Szt."});
    list_->setRootIsDecorated(false);
    list_->setAlternatingRowColors(true);
    // The last column would otherwise take spare width that is meant for the name column.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    list_->setToolTip("Klik — zaznacz detal na rysunku · Dwuklik — zmień nazwę");
    v->addWidget(list_, 1);
    // itemClicked comes from the mouse, not from setCurrentItem, which is why select_number stays
    // quiet. A double-click sends group_clicked for its first click before rename.
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (auto n = number_of(item)) emit group_clicked(*n);
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (auto n = number_of(item)) emit rename(*n);
    });

    info_ = new QLabel(qstr(PARTS_INFO_START), this);
    info_->setWordWrap(true);
    info_->setStyleSheet("color: #5A5650;");
    v->addWidget(info_);

    for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
        const ButtonRow& row = BUTTONS[i];
        auto* b = new QPushButton(icons::icon(row.icon), qstr(row.text), this);
        if (i == 0) theme::make_primary(b);
        b->setToolTip(qstr(row.tip));
        b->setIconSize(QSize(18, 18));
        b->setStyleSheet("QPushButton { text-align: left; padding-left: 8px; }");
        // emit expands to nothing, so this is a plain call through the member pointer, which the
        // lambda keeps as its own copy.
        connect(b, &QPushButton::clicked, this, [this, signal = row.signal] { emit(this->*signal)(); });
        v->addWidget(b);
        buttons_.push_back(b);
    }
}

void PartsPanel::set_groups(const std::vector<std::shared_ptr<analysis::PartGroup>>& groups, const Document&) {
    // Clearing drops the current row too; a caller that wants it back calls select_number
    // afterwards.
    list_->clear();
    long long pieces = 0;
    for (const auto& g : groups) {
        if (!g) continue;
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(num::int_text(g->number)));
        item->setText(1, QString::fromStdString(g->name));
        item->setText(2, QString::fromStdString(num::int_text(g->qty())));
        item->setTextAlignment(0, Qt::AlignCenter);
        item->setTextAlignment(2, Qt::AlignCenter);
        item->setData(0, ROW_NUMBER, g->number);
        pieces += g->qty();
    }
    // Counting the rows made leaves out null groups: quantities 4, null and 2 give 2 positions and
    // 6 pieces.
    const int rows = list_->topLevelItemCount();
    info_->setText(rows == 0 ? qstr(PARTS_NONE)
                             : "Pozycji: " + QString::fromStdString(num::int_text(rows)) +
                                   ", sztuk razem: " + QString::fromStdString(num::int_text(pieces)));
}

std::optional<int> PartsPanel::current_number() const { return number_of(list_->currentItem()); }

void PartsPanel::select_number(int number) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (number_of(item) == number) {
            list_->setCurrentItem(item);
            return;
        }
    }
}

QString PartsPanel::info() const { return info_->text(); }

// The text stands until the next set_info or set_groups replaces it.
void PartsPanel::set_info(const QString& text) { info_->setText(text); }

}  // namespace vm::panels
