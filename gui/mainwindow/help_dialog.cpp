/*
 * Builds the search field, the section list and the two-column table, then keeps the table in step
 * with the first two. A change of the text or of the chosen section runs fill(), which takes the
 * rows from help::all_rows(), narrows them with help::filter_rows() and rebuilds the table. Row
 * heights depend on the column widths, so relayout() computes them at once after a fill and again
 * on a later turn of the event loop. The flag relayout_queued_ joins the two paths:
 * queue_relayout() sets it and relayout() clears it.
 */
#include "gui/mainwindow/help_dialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/theme.h"
#include "gui/widgets/qtext.h"
#include "gui/widgets/screen_area.h"

namespace vm {

namespace {

// The section title an entry of the section list stands for (empty: all).
constexpr int TITLE_ROLE = Qt::UserRole;

// %1 becomes help::CELL_PAD when the sheet is set. text_height() and relayout() count with the
// same constant, so a padding written here as a plain number would no longer match the computed
// heights.
constexpr const char* TABLE_STYLE =
    "QTableWidget { outline: 0; }"
    "QTableWidget::item { padding: %1px; }"
    "QTableWidget::item:selected, QTableWidget::item:selected:active, QTableWidget::item:selected:!active,"
    " QTableWidget::item:focus { background: #FDEAE0; color: #1A1814; border: none; }"
    "QScrollBar:vertical { width: 12px; }";

// The height of a cell's text wrapped into a column of `width` pixels.
int text_height(const QTableWidgetItem* item, int width) {
    if (!item) return 0;
    // The width left for text after the padding on both sides and a further 4 pixels, but at least
    // 40: a column dragged down to 30 pixels is still measured as if it had 40.
    const int avail = std::max(40, width - 2 * help::CELL_PAD - 4);
    return QFontMetrics(item->font())
        .boundingRect(QRect(0, 0, avail, 10000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, item->text())
        .height();
}

}  // namespace

HelpDialog::HelpDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(qstr(TITLE));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 12, 14, 12);

    auto* head = new QVBoxLayout;
    head->setSpacing(2);
    auto* title = new QLabel(qstr(TITLE), this);
    title->setObjectName("help_title");
    title->setStyleSheet("font-size: 15px; font-weight: 800; color: " + qstr(help::KEY_COLOR) + ";");
    head->addWidget(title);
    auto* hint = new QLabel(qstr(HINT), this);
    hint->setObjectName("help_hint");
    hint->setStyleSheet("color: #5A5650;");
    head->addWidget(hint);
    v->addLayout(head);

    search_ = new QLineEdit(this);
    search_->setObjectName("help_search");
    search_->setPlaceholderText(qstr(PLACEHOLDER));
    search_->setClearButtonEnabled(true);
    v->addWidget(search_);

    auto* body = new QHBoxLayout;
    sections_ = new QListWidget(this);
    sections_->setObjectName("help_sections");
    sections_->setFixedWidth(LIST_WIDTH);
    sections_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sections_->setStyleSheet("QListWidget { font-size: 12px; } QListWidget::item { padding: 5px 6px; }");
    auto* all = new QListWidgetItem(qstr(ALL), sections_);
    all->setData(TITLE_ROLE, QString());
    // The visible entry also carries the row count, so the plain title goes into TITLE_ROLE:
    // filter_rows() compares it for equality with each row's section.
    for (const help::Section& s : help::HELP) {
        auto* it = new QListWidgetItem(QString::fromStdString(help::section_entry(s)), sections_);
        it->setData(TITLE_ROLE, qstr(s.title));
    }
    body->addWidget(sections_);

    table_ = new QTableWidget(0, 2, this);
    table_->setObjectName("help_table");
    table_->setHorizontalHeaderLabels({"Skrót / polecenie", "Co robi"});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setWordWrap(true);
    table_->setTextElideMode(Qt::ElideNone);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setStyleSheet(QString::fromLatin1(TABLE_STYLE).arg(help::CELL_PAD));
    QHeaderView* hh = table_->horizontalHeader();
    // The user may drag the first column and the second takes the width that is left, so a drag
    // changes how both wrap; sectionResized then asks for new heights.
    hh->setSectionResizeMode(0, QHeaderView::Interactive);
    hh->setSectionResizeMode(1, QHeaderView::Stretch);
    hh->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->setColumnWidth(0, KEY_COLUMN);
    body->addWidget(table_, 1);
    v->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    count_ = new QLabel(this);
    count_->setObjectName("help_count");
    count_->setStyleSheet("color: #8A8680;");
    bottom->addWidget(count_, 1);
    close_ = new QPushButton("Zamknij", this);
    theme::make_primary(close_);
    close_->setAutoDefault(false);  // Enter in the search field is no press
    bottom->addWidget(close_);
    v->addLayout(bottom);

    connect(search_, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(sections_, &QListWidget::currentRowChanged, this, [this] { fill(); });
    connect(hh, &QHeaderView::sectionResized, this, [this] { queue_relayout(); });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    fit_to_screen();
    {
        // The list's signal is already connected, so without the block choosing the first entry
        // would run fill() here, and the call below would run it again.
        const QSignalBlocker block(sections_);
        sections_->setCurrentRow(0);
    }
    fill();
    search_->setFocus();
}

void HelpDialog::fill() {
    const QListWidgetItem* cur = sections_->currentItem();
    // Empty for the entry of all sections and also when no entry is current; filter_rows() takes
    // both as no limit.
    const std::string section = cur ? cur->data(TITLE_ROLE).toString().toStdString() : std::string();
    const std::string search = search_->text().toStdString();
    shown_ = help::filter_rows(help::all_rows(), search, section);
    const bool many = help::many_sections(shown_);

    QFont plain = table_->font();
    plain.setPixelSize(13);
    QFont bold = plain;
    bold.setBold(true);
    const QColor key_color(qstr(help::KEY_COLOR));

    table_->setUpdatesEnabled(false);
    // Spans belong to the view and not to the items, so they are cleared on their own: one left
    // over would join the two cells of an ordinary row.
    table_->clearSpans();
    table_->setRowCount(0);
    int rows = static_cast<int>(shown_.size());
    // setItem() needs an existing row, so the header rows are counted first, by the same test as
    // in the filling loop. Five rows from two sections make 5 + 2 = 7 table rows.
    if (many) {
        std::string_view last;
        for (const help::DisplayRow& r : shown_)
            if (r.section != last) ++rows, last = r.section;
    }
    table_->setRowCount(rows);
    headers_ = 0;
    int i = 0;
    std::string_view last;
    for (const help::DisplayRow& r : shown_) {
        if (many && r.section != last) {
            auto* h = new QTableWidgetItem(qstr(r.section).toUpper());
            h->setFont(bold);
            h->setForeground(key_color);
            h->setBackground(QColor(qstr(help::SECTION_BG)));
            h->setFlags(Qt::ItemIsEnabled);
            table_->setItem(i, 0, h);
            table_->setSpan(i, 0, 1, 2);
            last = r.section;
            ++headers_;
            ++i;
        }
        auto* k = new QTableWidgetItem(QString::fromStdString(r.key));
        k->setFont(bold);
        k->setForeground(key_color);
        k->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* d = new QTableWidgetItem(qstr(r.desc));
        d->setFont(plain);
        d->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        table_->setItem(i, 0, k);
        table_->setItem(i, 1, d);
        ++i;
    }
    table_->setUpdatesEnabled(true);
    // The direct call also clears an earlier request, so the next line can queue a fresh one. New
    // rows may bring the scroll bar in or take it away, which changes the width of the stretched
    // column.
    relayout();
    queue_relayout();
    table_->scrollToTop();
    count_->setText(QString::fromStdString(help::count_text(shown_.size(), !search_->text().trimmed().isEmpty())));
}

void HelpDialog::relayout() {
    // Cleared before the heights are set, so a width change they cause can ask for another turn.
    relayout_queued_ = false;
    ++relayouts_;
    const int view_w = table_->viewport()->width();
    const int w0 = table_->columnWidth(0), w1 = table_->columnWidth(1);
    for (int r = 0; r < table_->rowCount(); ++r) {
        int h = 0;
        // A header row spans both columns, so its text wraps at the viewport's width and not at
        // that of column 0.
        if (table_->columnSpan(r, 0) > 1)
            h = text_height(table_->item(r, 0), view_w);
        else
            h = std::max(text_height(table_->item(r, 0), w0), text_height(table_->item(r, 1), w1));
        table_->setRowHeight(r, h + 2 * help::CELL_PAD + 2);
    }
}

void HelpDialog::queue_relayout() {
    if (relayout_queued_) return;
    relayout_queued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Two timers can be pending after a fill(): the first computes the heights and clears the
        // flag, the second finds it clear and does nothing.
        if (relayout_queued_) relayout();
    });
}

void HelpDialog::fit_to_screen() {
    std::optional<help::Rect> area;
    if (const auto a = screen_area::available(parentWidget()))
        area = help::Rect{a->x(), a->y(), a->width(), a->height()};
    const help::Fit fit = help::fit_to_area(area);
    resize(fit.rect.w, fit.rect.h);
    // Without a known screen just the size is set and the place is left alone.
    if (fit.moved) move(fit.rect.x, fit.rect.y);
}

void HelpDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    queue_relayout();
}

void HelpDialog::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    queue_relayout();
}

}  // namespace vm
