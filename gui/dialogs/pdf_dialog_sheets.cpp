// The print/PDF dialog's sheets: the list built from the drawing and the
// stored per-sheet choices, the table, the user's edits, the refresh of
// results, thumbnails and summary, and the sheet shown in the preview.
#include <QBrush>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "engine/layout/layout.h"
#include "fileio/qt/sheet_page.h"
#include "gui/dialogs/pdf_dialog.h"
#include "gui/widgets/wheel_filter.h"

namespace vm::dialogs {

namespace {

// Keeps the sheet list, its table, the thumbnails and the preview in step. rebuild makes pages_,
// sizes jobs_ to match, fills the table and refreshes; from then on the row number is the shared
// index into pages_, jobs_, table and thumbnails. An edit is first written into its page, then
// planned into its job, and only then shown, because the result cell, thumbnail, summary and
// preview read the stored job and plan nothing themselves. busy_ is raised while code changes the
// widgets, so that box_changed and item_changed ignore changes the user did not make.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

const QColor RESULT_INK("#1A1814");
const QColor EMPTY_INK("#888888");
constexpr std::string_view OVERFLOW_MARK = "✗ nie mieści";
constexpr std::string_view OVERFLOW_TIP = "Rysunek wychodzi poza ramkę. Zmniejsz skalę albo wybierz większy format.";
constexpr std::string_view SEP = "  ·  ";
constexpr int CAPTION_CUT = 21;  // characters of a long title kept in a caption

// The whole drawing and the assembly have fixed names; a sheet with another key counts as a detail
// and can be renamed.
bool is_detail(const sheets::PdfPage& pg) { return pg.key != "ALL" && pg.key != "ASM"; }

// The part of a detail sheet's title before the first double blank ("Poz. 3").
QString title_prefix(const QString& title) {
    // "Poz. 3  Bok" gives "Poz. 3"; a title without a double blank is its own prefix.
    const qsizetype at = title.indexOf("  ");
    return at < 0 ? title : title.left(at);
}

// Titles can hold text typed by the user, so they are escaped before they go into a rich text
// label.
QString html(const std::string& s) { return QString::fromStdString(s).toHtmlEscaped(); }
// Rich text that keeps its runs of blanks, as the separators want them, and
// still wraps in a label that wraps.
QString keep_blanks(const QString& rich) { return "<span style='white-space:pre-wrap'>" + rich + "</span>"; }

QComboBox* row_box(QWidget* parent, const std::vector<QString>& items, int current) {
    auto* c = new QComboBox(parent);
    for (const QString& t : items) c->addItem(t);
    c->setCurrentIndex(current);
    return c;
}

}  // namespace

int PdfDialog::current_row() const { return table_->currentRow(); }

std::vector<sheets::PdfPage> PdfDialog::default_pages() const {
    // Without detail layers there is nothing to split, so the content choice does not matter and
    // one sheet is made.
    if (content_->currentIndex() == 0 || n_details_ == 0) {
        sheets::PdfPage all;
        all.title = "Cały rysunek";
        all.key = "ALL";
        // A drawing dimensioned at an ISO scale starts on that scale.
        if (doc_.dimscale > 0)
            if (const int i = _scale_index(1.0 / doc_.dimscale); i > 0)
                all.scale = sheets::ISO_SCALES[std::size_t(i - 1)];
        return {all};
    }
    return layout::build_pages(doc_, doc_.part_groups.empty() ? nullptr : &doc_.part_groups, sheet_settings().fields);
}

// Starts from fresh default pages, so edits that are not in print_overrides are lost here.
void PdfDialog::rebuild() {
    pages_ = default_pages();
    for (sheets::PdfPage& pg : pages_) {
        const auto it = doc_.print_overrides.find(pg.key);
        if (it == doc_.print_overrides.end()) {
            // Without a stored choice only the gaps are filled, with automatic values; a format or
            // orientation the page came with stays.
            if (!pg.fmt) pg.fmt = sheets::SheetFormat{};
            if (!pg.orientation) pg.orientation = sheets::Orientation::Auto;
            continue;
        }
        const PrintOverride& o = it->second;
        pg.fmt = o.fmt;
        pg.orientation = o.orientation;
        // A stored choice replaces the scale even when it holds none, so a user's "Auto" wins over
        // the scale default_pages took from dimscale.
        pg.scale = o.scale;
        pg.enabled = o.enabled;
        if (!o.nazwa.empty() && is_detail(pg)) {
            pg.fields["nazwa"] = o.nazwa;
            // Joined with two blanks again, so that title_prefix still finds the prefix at the
            // next renaming.
            pg.title = (title_prefix(QString::fromStdString(pg.title)) + "  ").toStdString() + o.nazwa;
        }
    }
    // Must come before refresh, which writes jobs_ by index and does not resize it.
    jobs_.assign(pages_.size(), std::nullopt);
    fill_table();
    refresh();
    // refresh keeps the old zoom and pan; selecting the first row afterwards fits the new sheet to
    // the preview.
    if (!pages_.empty()) select_row(0);
}

void PdfDialog::fill_table() {
    // Setting up the cells emits change signals; without the flag item_changed would take
    // half-built rows for edits.
    busy_ = true;
    table_->clearContents();
    table_->setRowCount(int(pages_.size()));
    for (int r = 0; r < int(pages_.size()); ++r) {
        const sheets::PdfPage& pg = pages_[std::size_t(r)];
        auto* on = new QTableWidgetItem;
        on->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        on->setCheckState(pg.enabled ? Qt::Checked : Qt::Unchecked);
        on->setToolTip("Drukuj ten arkusz");
        table_->setItem(r, COL_ON, on);
        // The substitute name lives in the table only; the page's title stays empty.
        auto* name = new QTableWidgetItem(pg.title.empty() ? "Arkusz " + QString::number(r + 1)
                                                           : QString::fromStdString(pg.title));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (is_detail(pg)) flags |= Qt::ItemIsEditable;
        name->setFlags(flags);
        table_->setItem(r, COL_NAME, name);
        auto* res = new QTableWidgetItem;
        res->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table_->setItem(r, COL_RES, res);

        const sheets::SheetFormat f = pg.fmt.value_or(sheets::SheetFormat{});
        const auto paper = std::find(FMT_ITEMS.begin(), FMT_ITEMS.end(), f.paper.value_or("Auto"));
        // A paper size that is not in the list shows as "Auto", entry 0.
        const int fmt_at = paper == FMT_ITEMS.end() ? 0 : int(paper - FMT_ITEMS.begin());
        const std::string_view code = to_key(pg.orientation.value_or(sheets::Orientation::Auto));
        const int ori_at = int(std::find(ORI_ITEMS.begin(), ORI_ITEMS.end(), ori_text(code)) - ORI_ITEMS.begin());
        constexpr Column COLS[] = {COL_FMT, COL_ORI, COL_SCALE};
        const std::array<QComboBox*, 3> boxes{row_box(table_, choice_items(COL_FMT), fmt_at),
                                              row_box(table_, choice_items(COL_ORI), ori_at),
                                              row_box(table_, choice_items(COL_SCALE), _scale_index(pg.scale))};
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            wheel_->install_on(boxes[i]);
            table_->setCellWidget(r, COLS[i], boxes[i]);
            // Connected after row_box has set the index, so the initial value sends nothing. The
            // row is captured by value, which holds as long as rows are never moved but refilled
            // as a whole.
            connect(boxes[i], &QComboBox::currentIndexChanged, this, [this, r] { box_changed(r); });
        }
    }
    busy_ = false;
}

void PdfDialog::set_result(int row) {
    QTableWidgetItem* it = table_->item(row, COL_RES);
    if (!it) return;
    // The earlier value is put back at the end instead of false, so a caller that has already
    // raised the flag keeps it.
    const bool was = busy_;
    busy_ = true;
    const auto& job = jobs_[std::size_t(row)];
    if (!job) {
        it->setText("pusty");
        it->setForeground(QBrush(EMPTY_INK));
        it->setToolTip({});
    } else if (job->overflow) {
        it->setText(QString::fromStdString(plan_text(*job)) + "  " + qs(OVERFLOW_MARK));
        it->setForeground(QBrush(QColor(qs(C_ERR))));
        it->setToolTip(qs(OVERFLOW_TIP));
    } else {
        it->setText(QString::fromStdString(plan_text(*job)));
        it->setForeground(QBrush(RESULT_INK));
        it->setToolTip({});
    }
    busy_ = was;
}

// Plans one row again after its page has changed. The preview is not touched; callers follow with
// select_row.
void PdfDialog::replan(int row) {
    jobs_[std::size_t(row)] = sheets::plan_page(doc_, sheet_settings(), pages_[std::size_t(row)]);
    set_result(row);
    set_thumb(row);
    update_summary();
}

void PdfDialog::refresh() {
    // Read once for the whole loop, so that all sheets are planned with the same settings.
    const sheets::SheetSettings st = sheet_settings();
    for (std::size_t i = 0; i < pages_.size(); ++i) jobs_[i] = sheets::plan_page(doc_, st, pages_[i]);
    for (int r = 0; r < int(pages_.size()); ++r) set_result(r);

    busy_ = true;
    thumbs_->clear();
    for (int r = 0; r < int(pages_.size()); ++r) {
        // The item adds itself to the list through its parent. All items must exist before the
        // loop below, since set_thumb skips a row without one.
        auto* item = new QListWidgetItem(thumbs_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    for (int r = 0; r < int(pages_.size()); ++r) set_thumb(r);
    int cur = current_row();
    // This marks a thumbnail only; show_sheet goes by the table's current row and shows an empty
    // preview while there is none.
    if (cur < 0 && !pages_.empty()) cur = 0;
    thumbs_->setCurrentRow(cur);
    busy_ = false;

    update_summary();
    show_sheet(true);
}

QIcon PdfDialog::thumb_icon(int row) const {
    // Every icon is the same transparent square, with the sheet centred in it, so upright and wide
    // sheets line up in the strip.
    QImage square(THUMB, THUMB, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    const auto& job = jobs_[std::size_t(row)];
    if (job) {
        const double w = job->plan.width, h = job->plan.height;
        // The longer side becomes THUMB: a 210 x 297 sheet gets int(132 * 210 / 297) = 93 pixels
        // of width. The picture is rendered for twice that, 186, and scaled down to keep thin
        // lines smooth.
        const int tw = w >= h ? THUMB : int(THUMB * w / h);
        const QImage page = sheets::render_page_image(doc_, *job, sheet_settings(), 2.0 * tw, &thumb_renderer_)
                                .scaledToWidth(tw, Qt::SmoothTransformation);
        // The integer divisions are meant to land on whole pixels, (132 - 93) / 2 = 19, so the
        // picture is not resampled when drawn.
        const QRectF r((THUMB - page.width()) / 2, (THUMB - page.height()) / 2, page.width(), page.height());
        QPainter p(&square);
        p.fillRect(r.translated(2, 2), QColor(0, 0, 0, 90));
        p.drawImage(r.topLeft(), page);
        if (job->overflow) {
            p.setPen(QPen(QColor(qs(C_ERR)), 3));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(2.5, 2.5, -2.5, -2.5));  // one pixel inside the picture
        }
        // Painted last, so the shade and the cross also cover the overflow frame of a switched-off
        // sheet.
        if (!pages_[std::size_t(row)].enabled) {
            p.fillRect(r, QColor(80, 76, 70, 160));
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::white, 3));
            const QRectF in = r.adjusted(8, 8, -8, -8);
            p.drawLine(in.topLeft(), in.bottomRight());
            p.drawLine(in.topRight(), in.bottomLeft());
        }
    }
    QIcon icon;
    const QPixmap pm = QPixmap::fromImage(square);
    icon.addPixmap(pm, QIcon::Normal);
    // Without a pixmap of its own for the selected state, Qt would derive a tinted one and
    // discolour the sheet.
    icon.addPixmap(pm, QIcon::Selected);
    return icon;
}

QString PdfDialog::thumb_caption(int row) const {
    QString title = QString::fromStdString(pages_[std::size_t(row)].title);
    // 22 characters still fit whole, because cutting them to 21 plus the ellipsis would save
    // nothing; 23 are cut.
    if (title.size() > CAPTION_CUT + 1) title = title.left(CAPTION_CUT) + "…";
    const auto& job = jobs_[std::size_t(row)];
    return QString::number(row + 1) + ". " + title + "\n" + (job ? QString::fromStdString(plan_text(*job)) : "—");
}

void PdfDialog::set_thumb(int row) {
    QListWidgetItem* item = thumbs_->item(row);
    if (!item) return;
    item->setIcon(thumb_icon(row));
    item->setText(thumb_caption(row));
}

void PdfDialog::update_summary() {
    int writable = 0, over = 0;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        // A sheet counts when it is switched on and has a job. With four sheets, one off and one
        // empty, the text says 2 of 4. Overflowing sheets count too: they add a warning but do not
        // disable the buttons.
        if (!pages_[i].enabled || !jobs_[i]) continue;
        ++writable;
        over += jobs_[i]->overflow ? 1 : 0;
    }
    QString text =
        "Do zapisu / druku: " + QString::number(writable) + " z " + QString::number(pages_.size()) + " arkuszy";
    if (over > 0) text += QString("   ·   <span style='color:%1'>nie mieści się: %2</span>").arg(qs(C_ERR)).arg(over);
    summary_->setText(keep_blanks(text));
    print_->setEnabled(writable > 0);
    save_->setEnabled(writable > 0);
}

void PdfDialog::select_row(int row) {
    if (row < 0 || row >= int(pages_.size())) return;
    {
        // Both views move together with their signals blocked, so neither reports the move as a
        // choice by the user.
        const QSignalBlocker t(table_);
        const QSignalBlocker s(thumbs_);
        // The current cell must be set before show_sheet, which reads the row from the table. The
        // column is kept, or 0 when there was none (-1).
        table_->setCurrentCell(row, std::max(table_->currentColumn(), 0));
        table_->selectRow(row);
        thumbs_->setCurrentRow(row);
    }
    show_sheet(false);
}

void PdfDialog::show_sheet(bool keep_view) {
    const int row = current_row();
    if (pages_.empty() || row < 0 || row >= int(pages_.size())) {
        preview_->set_job(nullptr, std::nullopt, {});
        info_->setText(pages_.empty() ? "— brak arkuszy —" : "");
        return;
    }
    const sheets::PdfPage& pg = pages_[std::size_t(row)];
    const auto& job = jobs_[std::size_t(row)];
    if (!job) {
        preview_->set_job(nullptr, std::nullopt, {});
        info_->setText(keep_blanks(html(pg.title + ": pusty")));
        return;
    }
    preview_->set_job(&doc_, job, sheet_settings(), keep_view);
    const sheets::SheetPlan& p = job->plan;
    // Built as plain text and escaped as a whole below; the coloured remarks are added after that,
    // or their tags would be shown as text. A square sheet is called "poziomo".
    std::string text = "Arkusz " + num::int_text(row + 1) + " z " + num::int_text(long(pages_.size())) +
                       std::string(SEP) + pg.title + std::string(SEP) + p.fmt + " " +
                       (p.height > p.width ? "pionowo" : "poziomo") + " (" + num::shortest_plain(p.width) + "×" +
                       num::shortest_plain(p.height) + ")" + std::string(SEP) + "skala " + sheets::scale_label(p.scale);
    QString label = html(text);
    if (job->overflow)
        label += QString("   <span style='color:%1'>✗ rysunek nie mieści się w ramce</span>").arg(qs(C_ERR));
    if (!pg.enabled) label += "   <span style='color:#888888'>(pominięty)</span>";
    info_->setText(keep_blanks(label));
}

// The reverse of fill_table: reads the row's three boxes into its page. The casts rely on
// fill_table having put a combo box in each of these columns.
void PdfDialog::take_boxes(int row) {
    sheets::PdfPage& pg = pages_[std::size_t(row)];
    const auto* f = static_cast<QComboBox*>(table_->cellWidget(row, COL_FMT));
    const auto* o = static_cast<QComboBox*>(table_->cellWidget(row, COL_ORI));
    const auto* s = static_cast<QComboBox*>(table_->cellWidget(row, COL_SCALE));
    pg.fmt = f->currentIndex() <= 0 ? sheets::SheetFormat{} : sheets::SheetFormat{f->currentText().toStdString()};
    pg.orientation =
        from_key<sheets::Orientation>(ori_code(o->currentText().toStdString())).value_or(sheets::Orientation::Auto);
    // Entry 0 is "Auto" and stands for no scale, so entry 1 is ISO_SCALES[0].
    pg.scale = s->currentIndex() <= 0 ? std::nullopt
                                      : std::optional<double>(sheets::ISO_SCALES[std::size_t(s->currentIndex() - 1)]);
}

void PdfDialog::box_changed(int row) {
    if (busy_ || row < 0 || row >= int(pages_.size())) return;
    take_boxes(row);
    replan(row);
    // Changing a box makes its row the current one and fits the view, as the sheet may now have
    // another size.
    select_row(row);
}

void PdfDialog::item_changed(QTableWidgetItem* item) {
    if (busy_ || !item) return;
    const int row = item->row();
    if (row < 0 || row >= int(pages_.size())) return;
    sheets::PdfPage& pg = pages_[std::size_t(row)];
    if (item->column() == COL_ON) {
        // Switching a sheet on or off does not alter its plan, so the job is kept and only the
        // displays are updated, with zoom and pan left alone.
        pg.enabled = item->checkState() == Qt::Checked;
        set_thumb(row);
        update_summary();
        if (row == current_row()) show_sheet(true);
        return;
    }
    if (item->column() != COL_NAME || !is_detail(pg)) return;
    const QString title = QString::fromStdString(pg.title);
    const QString prefix = title_prefix(title);
    QString name = item->text().trimmed();
    // The prefix may be typed or left out: for "Poz. 3  Bok", both "Poz. 3 Tył" and "Tył" give the
    // name "Tył" and the title "Poz. 3  Tył".
    if (name.startsWith(prefix)) name = name.mid(prefix.size()).trimmed();
    if (!name.isEmpty()) {
        pg.fields["nazwa"] = name.toStdString();
        pg.title = (prefix + "  " + name).toStdString();
    }
    // An empty name changes nothing in the page, and this puts the old title back into the cell.
    // setText emits the change signal again, so the flag stops a second pass.
    busy_ = true;
    item->setText(QString::fromStdString(pg.title));
    busy_ = false;
    replan(row);
    select_row(row);
}

void PdfDialog::set_all() {
    constexpr int COLS[] = {COL_FMT, COL_ORI, COL_SCALE};
    // Holds back box_changed, which would otherwise plan and paint a sheet for every box set: up
    // to 15 times for five sheets. The pages are read from the boxes afterwards and planned in a
    // single refresh.
    busy_ = true;
    for (int r = 0; r < table_->rowCount(); ++r)
        for (std::size_t i = 0; i < all_.size(); ++i)
            if (all_[i]->currentIndex() > 0)
                static_cast<QComboBox*>(table_->cellWidget(r, COLS[i]))->setCurrentText(all_[i]->currentText());
    busy_ = false;
    for (int r = 0; r < table_->rowCount(); ++r) take_boxes(r);
    for (QComboBox* c : all_) {
        // The common boxes return to their first entry, which changes nothing, and the blocker
        // keeps that reset from being signalled as a new choice.
        const QSignalBlocker b(c);
        c->setCurrentIndex(0);
    }
    refresh();
}

}  // namespace vm::dialogs
