// The print/PDF dialog: the drawing's sheets (the whole drawing on one sheet,
// or the assembly and one sheet per laid-out detail) with format,
// orientation and scale per sheet, sheets switched off, detail sheets
// renamed, the title block and the line options, a large preview of the
// current sheet and a strip of thumbnails. Preview and thumbnails are painted
// by the sheet painter of the PDF and the printout (`paint_page`), so what is
// shown is what is written.
//
// The dialog writes no file. Its result says what the caller does next:
// accepted = save a PDF, RESULT_PRINT = print, rejected = nothing; the caller
// then reads `sheet_settings()` and `pages()` and calls `remember()`. The
// per-sheet choices go into the document's `print_overrides` at every
// closing and come back at the next opening; the title block and the options
// live in the settings store.
//
//   PdfDialog d(doc, this, PdfMode::Print);
//   const int r = d.exec();
//   if (r == RESULT_PRINT) { d.remember(); print(d.sheet_settings(), d.pages()); }
#pragma once

#include <QDialog>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/keys.h"
#include "core/model/sheets.h"
#include "fileio/sheet_layout.h"
#include "render/renderer.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;
class QTimer;

namespace vm {
class Document;
}

namespace vm::widgets {
class WheelFilter;
}

namespace vm::dialogs {

// Only the window title and the default button differ.
enum class PdfMode { Pdf, Print };
inline constexpr std::array<KeyRow<PdfMode>, 2> PDF_MODES{{{PdfMode::Pdf, "pdf"}, {PdfMode::Print, "print"}}};
constexpr const auto& key_table(PdfMode) { return PDF_MODES; }

// The dialog's result for "Drukuj…" (accepted is "Zapisz PDF…").
inline constexpr int RESULT_PRINT = 2;

inline constexpr std::array<std::string_view, 6> FMT_ITEMS{"Auto", "A4", "A3", "A2", "A1", "A0"};
inline constexpr std::array<std::string_view, 3> ORI_ITEMS{"Auto", "Pionowa", "Pozioma"};
// The orientation choices and their sheet codes, in the order of ORI_ITEMS.
inline constexpr std::array<std::string_view, 3> ORI_CODE{"AUTO", "P", "L"};
// "Auto", then the label of each ISO scale: item i (from 1) is ISO_SCALES[i - 1].
const std::vector<QString>& scale_items();
inline constexpr std::string_view NO_CHANGE = "— bez zmian —";
inline constexpr int THUMB = 132;
inline constexpr std::string_view C_ERR = "#C0392B";
inline constexpr std::string_view C_ACC = "#C8410A";
enum Column { COL_ON, COL_NAME, COL_FMT, COL_ORI, COL_SCALE, COL_RES, COLUMNS };
// The entries of a row's box in the column COL_FMT, COL_ORI or COL_SCALE.
const std::vector<QString>& choice_items(Column col);

// The choice of an orientation code ("AUTO", "P", "L"), and back.
std::string_view ori_text(std::string_view code);
std::string_view ori_code(std::string_view text);

// "A3 poz.  1:5": the paper, "pion." or "poz.", two blanks, the scale.
std::string plan_text(const sheets::PageJob& job);
// The entry of a scale in the scale choices: 0 for none or zero or a scale
// that is no ISO scale (within 1e-9), else its place from 1.
int _scale_index(std::optional<double> scale);

// The large preview of one sheet, painted by the sheet painter: zoom with
// the wheel about the pointer, pan by dragging, fit by a double click.
class SheetPreview : public QWidget {
public:
    explicit SheetPreview(QWidget* parent = nullptr);

    static constexpr double MIN_ZOOM = 0.3;
    static constexpr double MAX_ZOOM = 40.0;
    static constexpr double WHEEL_STEP = 1.2;
    static constexpr int MARGIN = 24;
    static constexpr std::string_view EMPTY_TEXT = "Brak arkusza do pokazania";

    // The sheet to show (none empties the preview); without `keep_view`
    // zoom and pan start over.
    void set_job(Document* doc, const std::optional<sheets::PageJob>& job, const sheets::SheetSettings& st,
                 bool keep_view = false);
    // Zoom 1, no pan.
    void fit();
    // The sheet in widget pixels; empty without a job.
    QRectF page_rect() const;

    const std::optional<sheets::PageJob>& job() const { return job_; }
    double zoom() const { return zoom_; }
    QPointF pan() const { return pan_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Document* doc_ = nullptr;
    std::optional<sheets::PageJob> job_;
    sheets::SheetSettings settings_;
    Renderer renderer_;
    double zoom_ = 1.0;
    QPointF pan_;
    std::optional<QPointF> drag_;
};

class PdfDialog : public QDialog {
public:
    PdfDialog(Document& doc, QWidget* parent = nullptr, PdfMode mode = PdfMode::Pdf);
    ~PdfDialog() override;

    static constexpr int REFRESH_MS = 250;

    // The common settings: line width, black and white, the title block.
    sheets::SheetSettings sheet_settings() const;
    // The sheets as edited; switched-off ones carry `enabled` false.
    const std::vector<sheets::PdfPage>& pages() const { return pages_; }
    // Stores the title block (not the name), the notes, the options and the
    // per-sheet choices.
    void remember();
    // The second content entry chosen on a drawing with detail layers.
    bool multi_page() const;
    QCheckBox* ch_open() const { return ch_open_; }
    // Every way of closing: the per-sheet choices into the document, the
    // window's geometry and splitter into the settings.
    void done(int result) override;

    PdfMode mode() const { return mode_; }
    int n_details() const { return n_details_; }
    const std::vector<std::optional<sheets::PageJob>>& jobs() const { return jobs_; }
    SheetPreview& preview() const { return *preview_; }
    QTimer& refresh_timer() const { return *timer_; }
    QTableWidget& table() const { return *table_; }
    QListWidget& thumbs() const { return *thumbs_; }

private:
    void build();
    void load_settings();
    void connect_refresh();
    std::vector<sheets::PdfPage> default_pages() const;
    void rebuild();
    void fill_table();
    void refresh();
    void replan(int row);
    void set_result(int row);
    QIcon thumb_icon(int row) const;
    QString thumb_caption(int row) const;
    void set_thumb(int row);
    void update_summary();
    void select_row(int row);
    void show_sheet(bool keep_view);
    void take_boxes(int row);
    void box_changed(int row);
    void item_changed(QTableWidgetItem* item);
    void set_all();
    void store_overrides();
    int current_row() const;

    Document& doc_;
    PdfMode mode_;
    std::unique_ptr<QSettings> settings_;
    std::vector<sheets::PdfPage> pages_;
    std::vector<std::optional<sheets::PageJob>> jobs_;
    bool busy_ = false;
    int n_details_ = 0;
    mutable Renderer thumb_renderer_;

    widgets::WheelFilter* wheel_ = nullptr;
    QTimer* timer_ = nullptr;
    QComboBox* content_ = nullptr;
    QTableWidget* table_ = nullptr;
    std::array<QComboBox*, 3> all_{};  // format, orientation, scale for every sheet
    std::map<std::string, QLineEdit*> fields_;
    QPlainTextEdit* notes_ = nullptr;
    QComboBox* line_ = nullptr;
    QCheckBox* mono_ = nullptr;
    QLabel* info_ = nullptr;
    SheetPreview* preview_ = nullptr;
    QListWidget* thumbs_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QCheckBox* ch_open_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace vm::dialogs
