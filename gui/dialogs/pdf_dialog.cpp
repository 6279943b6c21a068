// The print/PDF dialog's window: its layout, the stored options, what it
// returns and what it keeps at closing. The sheet list, the table, the
// thumbnails and the refresh are pdf_dialog_sheets.cpp; the preview is
// pdf_dialog_preview.cpp.
#include "gui/dialogs/pdf_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "engine/layout/layout.h"
#include "gui/theme.h"
#include "gui/widgets/app_settings.h"
#include "gui/widgets/screen_area.h"
#include "gui/widgets/wheel_filter.h"

namespace vm::dialogs {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The title-block line fields: key, label, whether the settings keep it.
struct FieldRow {
    // The key serves as the widget's object name, as the key in fields_ and in the sheet's fields,
    // and after "tb/" as the settings key. Renaming one loses the value stored under the old name.
    std::string_view key;
    std::string_view label;
    bool stored;
};
constexpr FieldRow FIELD_ROWS[] = {
    {"nazwa", "Nazwa:", false}, {"nr", "Nr rysunku:", true}, {"material", "Materiał:", true},
    {"firma", "Firma:", true},  {"autor", "Rysował:", true},
};
constexpr std::string_view NOTES_DEFAULT = "Tolerancje ogólne wg ISO 2768-mK";
// These texts are data as well: sheet_settings() parses the chosen one as a number, and
// load_settings() looks for the stored one by its exact text.
constexpr std::string_view LINE_ITEMS[] = {"0.35", "0.5", "0.7"};
constexpr std::string_view LINE_DEFAULT = "0.5";
constexpr std::string_view NO_NAME = "rysunek";

// The order counts: multi_page() takes index 1 for separate sheets, and build() disables that
// entry when there are no details.
constexpr std::string_view CONTENT_ITEMS[] = {"Cały rysunek (1 arkusz)", "Złożenie + detale (osobne arkusze)"};
constexpr std::string_view CONTENT_TIP = "Najpierw: Detale → Rozłóż detale z wymiarami";
constexpr std::string_view TABLE_TIP =
    "Format, orientację i skalę ustawiasz osobno dla każdego arkusza.\n"
    "Dwuklik na nazwie detalu = zmiana nazwy w tabelce.\n"
    "Odznaczony arkusz nie trafi do PDF ani na wydruk.";
constexpr std::string_view HEADERS[] = {"", "Arkusz", "Format", "Orientacja", "Skala", "Wynik"};
// Each column needs its header, since build() labels the table from this array.
static_assert(std::size(HEADERS) == COLUMNS);
constexpr std::string_view MONO_TIP =
    "Zaznaczone: wszystkie linie czarne (PDF i drukarka).\n"
    "Odznaczone: linie w kolorach warstw — do drukarki kolorowej.";
constexpr std::string_view PRINT_NOTE =
    "Drukuj… — każdy arkusz w swoim formacie i orientacji, skala 1:1 jak w tabelce.\n"
    "Gdy drukarka nie ma takiego papieru (np. A3 na drukarce A4), program zapyta,\n"
    "czy zmniejszyć rysunek do papieru drukarki.";
constexpr std::string_view FIT_TIP = "Cały arkusz w oknie (dwuklik na podglądzie)";
constexpr std::string_view SAVE_TIP = "Zapisz zaznaczone arkusze do pliku PDF";
constexpr std::string_view PRINT_TIP =
    "Wydrukuj zaznaczone arkusze na drukarce\n(wybór drukarki, liczby kopii i zakresu arkuszy w następnym oknie)";
constexpr std::string_view STRIP_QSS =
    "QListWidget { background:#4E4A45; color:#F5F2ED; border:none; }"
    "QListWidget::item:selected { background:#C8410A; color:white; }";

// The stored text, or `def` when the key has no value yet.
QString stored_text(const QSettings& s, std::string_view key, std::string_view def) {
    return s.value(qs(key), qs(def)).toString();
}

}  // namespace

// ---- module functions ----------------------------------------------------------

const std::vector<QString>& scale_items() {
    static const std::vector<QString> items = [] {
        std::vector<QString> v{"Auto"};
        for (double s : sheets::ISO_SCALES) v.push_back(QString::fromStdString(sheets::scale_label(s)));
        return v;
    }();
    return items;
}

// The choices of one column. Format and orientation have their own lists; every other column gets
// the scales, so callers should pass only the three choice columns.
const std::vector<QString>& choice_items(Column col) {
    static const auto of = [](const auto& views) {
        std::vector<QString> v;
        for (std::string_view t : views) v.push_back(qs(t));
        return v;
    };
    static const std::vector<QString> fmts = of(FMT_ITEMS), oris = of(ORI_ITEMS);
    return col == COL_FMT ? fmts : col == COL_ORI ? oris : scale_items();
}

// ORI_CODE and ORI_ITEMS are parallel: the index of a code is the index of its text. An unknown
// code gives the first text.
std::string_view ori_text(std::string_view code) {
    for (std::size_t i = 0; i < ORI_CODE.size(); ++i)
        if (ORI_CODE[i] == code) return ORI_ITEMS[i];
    return ORI_ITEMS[0];
}

// The reverse of ori_text(), with the first code for an unknown text.
std::string_view ori_code(std::string_view text) {
    for (std::size_t i = 0; i < ORI_ITEMS.size(); ++i)
        if (ORI_ITEMS[i] == text) return ORI_CODE[i];
    return ORI_CODE[0];
}

std::string plan_text(const sheets::PageJob& job) {
    const sheets::SheetPlan& p = job.plan;
    // Higher than wide is " pion.", otherwise " poz.", so a square sheet counts as the latter. An
    // A4 plan 210 wide and 297 high starts with "A4 pion.", then two blanks and the scale.
    return p.fmt + (p.height > p.width ? " pion." : " poz.") + "  " + sheets::scale_label(p.scale);
}

// The index in scale_items(): 0 for "Auto", which stands for no scale, a scale of 0 and a scale
// not in the ISO list. The match allows 1e-9, so a value that went through arithmetic still finds
// its entry.
int _scale_index(std::optional<double> scale) {
    if (!scale || *scale == 0.0) return 0;
    for (std::size_t i = 0; i < sheets::ISO_SCALES.size(); ++i)
        if (std::fabs(sheets::ISO_SCALES[i] - *scale) <= 1e-9) return int(i) + 1;
    return 0;
}

// ---- the window ------------------------------------------------------------------

PdfDialog::PdfDialog(Document& doc, QWidget* parent, PdfMode mode)
    : QDialog(parent), doc_(doc), mode_(mode), settings_(widgets::open_settings()) {
    setWindowTitle(mode_ == PdfMode::Print ? "Drukuj — podgląd wydruku" : "Podgląd wydruku — PDF i druk");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // Counted before build(), which uses the number to preset and disable the content choice. It
    // is not counted again here, so it holds the state at opening.
    n_details_ = int(layout::detail_layers(doc_).size());
    // The filter and the timer must exist before build() and connect_refresh(), which use them.
    wheel_ = new widgets::WheelFilter(this);
    timer_ = new QTimer(this);
    // Single shot, and started again by each change: refresh() runs once, REFRESH_MS after the
    // last of them.
    timer_->setSingleShot(true);
    timer_->setInterval(REFRESH_MS);
    connect(timer_, &QTimer::timeout, this, &PdfDialog::refresh);
    build();
    // Filled before connect_refresh() so that loading the stored values does not start the timer;
    // rebuild() at the end makes the first pages anyway.
    load_settings();
    connect_refresh();
    resize(1280, 800);
    // The stored geometry replaces the default size just set, and only when there is one. The
    // screen check comes after both, since a geometry may stem from a larger screen.
    if (const QVariant g = settings_->value("pdf/geom"); g.isValid()) restoreGeometry(g.toByteArray());
    // 1280 × 800 is taller than a laptop's screen: never larger than the screen.
    screen_area::keep_on_screen(this);
    // Restored once the window has its size; without a stored state the sizes from build() hold.
    if (const QVariant s = settings_->value("pdf/split"); s.isValid()) splitter_->restoreState(s.toByteArray());
    rebuild();
}

PdfDialog::~PdfDialog() = default;

// Creates the widgets and their connections but reads no settings. It needs n_details_ and wheel_,
// and leaves the table and the thumbnails empty for rebuild().
void PdfDialog::build() {
    // Left: content, sheets, "for all", title block and print options.
    auto* left = new QWidget(this);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 6, 0);
    auto* content_row = new QHBoxLayout;
    content_row->addWidget(new QLabel("Zawartość:", left));
    content_ = new QComboBox(left);
    content_->setObjectName("content");
    for (std::string_view t : CONTENT_ITEMS) content_->addItem(qs(t));
    if (n_details_ > 0) {
        // With details present the dialog opens on separate sheets. This happens before the
        // connection below, so it does not call rebuild() while table_ and preview_ are still
        // missing.
        content_->setCurrentIndex(1);
    } else if (auto* m = qobject_cast<QStandardItemModel*>(content_->model())) {
        // Without details the second entry is greyed out, index 0 stays chosen and the tooltip
        // tells how to get details.
        m->item(1)->setEnabled(false);
        content_->setToolTip(qs(CONTENT_TIP));
    }
    wheel_->install_on(content_);
    content_row->addWidget(content_, 1);
    lv->addLayout(content_row);
    connect(content_, &QComboBox::currentIndexChanged, this, [this] { rebuild(); });

    table_ = new QTableWidget(0, COLUMNS, left);
    table_->setObjectName("sheets");
    QStringList headers;
    for (std::string_view h : HEADERS) headers << qs(h);
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->setVisible(false);
    // The name column takes the spare width, the others fit their contents.
    for (int c = 0; c < COLUMNS; ++c)
        table_->horizontalHeader()->setSectionResizeMode(
            c, c == COL_NAME ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table_->setAlternatingRowColors(true);
    table_->setToolTip(qs(TABLE_TIP));
    // A row of -1 means no current cell. busy_ keeps changes made by the program from being taken
    // for the user's choice.
    connect(table_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!busy_ && row >= 0) select_row(row);
    });
    connect(table_, &QTableWidget::itemChanged, this, &PdfDialog::item_changed);
    lv->addWidget(table_, 1);

    auto* all_row = new QHBoxLayout;
    all_row->addWidget(new QLabel("Wszystkim:", left));
    // Names and columns go with all_ by index; all three must stay equally long and in the same
    // order.
    constexpr std::string_view ALL_NAMES[] = {"all_fmt", "all_ori", "all_scale"};
    constexpr Column ALL_COLS[] = {COL_FMT, COL_ORI, COL_SCALE};
    for (std::size_t i = 0; i < all_.size(); ++i) {
        all_[i] = new QComboBox(left);
        all_[i]->setObjectName(qs(ALL_NAMES[i]));
        // The first entry is "no change", so a box the user leaves alone stands for no value. The
        // real choices therefore start at index 1, one later than in choice_items().
        all_[i]->addItem(qs(NO_CHANGE));
        for (const QString& t : choice_items(ALL_COLS[i])) all_[i]->addItem(t);
        wheel_->install_on(all_[i]);
        all_row->addWidget(all_[i]);
    }
    auto* set_all_button = new QPushButton("Ustaw", left);
    set_all_button->setObjectName("set_all");
    set_all_button->setToolTip("Ustaw wybrane wartości na wszystkich arkuszach");
    // In a dialog a push button is auto-default and could answer Enter; this is turned off so that
    // Enter stays with the primary button.
    set_all_button->setAutoDefault(false);
    connect(set_all_button, &QPushButton::clicked, this, &PdfDialog::set_all);
    all_row->addWidget(set_all_button);
    all_row->addStretch(1);
    lv->addLayout(all_row);

    auto* tabs = new QTabWidget(left);
    auto* block = new QWidget(tabs);
    auto* bf = new QFormLayout(block);
    for (const FieldRow& f : FIELD_ROWS) {
        auto* e = new QLineEdit(block);
        e->setObjectName(qs(f.key));
        fields_[std::string(f.key)] = e;
        bf->addRow(qs(f.label), e);
    }
    notes_ = new QPlainTextEdit(block);
    notes_->setObjectName("uwagi");
    notes_->setFixedHeight(52);
    bf->addRow("Uwagi:", notes_);
    tabs->addTab(block, "Tabelka");
    auto* print_page = new QWidget(tabs);
    auto* pv = new QVBoxLayout(print_page);
    auto* pf = new QFormLayout;
    line_ = new QComboBox(print_page);
    line_->setObjectName("line");
    for (std::string_view t : LINE_ITEMS) line_->addItem(qs(t));
    wheel_->install_on(line_);
    pf->addRow("Grubość konturu [mm]:", line_);
    mono_ = new QCheckBox("Czarno-biały", print_page);
    mono_->setObjectName("mono");
    mono_->setToolTip(qs(MONO_TIP));
    pf->addRow("Kolory:", mono_);
    pv->addLayout(pf);
    auto* note = new QLabel(qs(PRINT_NOTE), print_page);
    note->setObjectName("print_note");
    note->setStyleSheet("color:#6B655C;");
    pv->addWidget(note);
    pv->addStretch(1);
    tabs->addTab(print_page, "Wydruk");
    lv->addWidget(tabs);

    // Right: what is shown, the preview, the thumbnails.
    auto* right = new QWidget(this);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(6, 0, 0, 0);
    auto* head = new QHBoxLayout;
    info_ = new QLabel(right);
    info_->setObjectName("info");
    info_->setTextFormat(Qt::RichText);
    info_->setStyleSheet(QString("font-weight:bold; font-size:12px; color:%1;").arg(qs(C_ACC)));
    // A long sheet title wraps onto a second line instead of widening the
    // dialog.
    info_->setWordWrap(true);
    head->addWidget(info_, 1);
    auto* fit = new QPushButton("Dopasuj", right);
    fit->setObjectName("fit");
    fit->setToolTip(qs(FIT_TIP));
    fit->setAutoDefault(false);
    head->addWidget(fit);
    rv->addLayout(head);
    preview_ = new SheetPreview(right);
    // Connected only here because preview_ has just been created.
    connect(fit, &QPushButton::clicked, preview_, &SheetPreview::fit);
    rv->addWidget(preview_, 1);
    thumbs_ = new QListWidget(right);
    thumbs_->setObjectName("thumbs");
    thumbs_->setViewMode(QListView::IconMode);
    thumbs_->setFlow(QListView::LeftToRight);
    thumbs_->setWrapping(false);
    thumbs_->setMovement(QListView::Static);
    thumbs_->setIconSize(QSize(THUMB, THUMB));
    thumbs_->setGridSize(QSize(158, 176));
    thumbs_->setFixedHeight(198);
    thumbs_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    thumbs_->setStyleSheet(qs(STRIP_QSS));
    // Same guard as for the table: both widgets lead to select_row(), and busy_ stops one from
    // answering changes the program makes in the other.
    connect(thumbs_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!busy_ && row >= 0) select_row(row);
    });
    rv->addWidget(thumbs_);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName("splitter");
    splitter_->addWidget(left);
    splitter_->addWidget(right);
    // When the window grows, the extra width goes to the preview side; the left side keeps its
    // own.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({500, 760});

    auto* bottom = new QHBoxLayout;
    ch_open_ = new QCheckBox("Otwórz PDF po zapisaniu", this);
    ch_open_->setObjectName("open");
    bottom->addWidget(ch_open_);
    bottom->addStretch(1);
    summary_ = new QLabel(this);
    summary_->setObjectName("summary");
    summary_->setTextFormat(Qt::RichText);
    bottom->addWidget(summary_);
    auto* cancel = new QPushButton("Anuluj", this);
    cancel->setObjectName("cancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    print_ = new QPushButton("Drukuj…", this);
    print_->setToolTip(qs(PRINT_TIP));
    // Printing closes the dialog with its own result code and saving with Accepted, which is how
    // the caller tells them apart. Neither button prints or writes anything itself.
    connect(print_, &QPushButton::clicked, this, [this] { done(RESULT_PRINT); });
    save_ = new QPushButton("Zapisz PDF…", this);
    save_->setToolTip(qs(SAVE_TIP));
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);
    // The mode decides only which button is the primary one and answers Enter; both actions stay
    // available in both modes.
    QPushButton* primary = mode_ == PdfMode::Print ? print_ : save_;
    QPushButton* other = mode_ == PdfMode::Print ? save_ : print_;
    theme::make_primary(primary);
    primary->setDefault(true);
    other->setObjectName(mode_ == PdfMode::Print ? "save" : "print");
    other->setAutoDefault(false);
    for (QPushButton* b : {cancel, print_, save_}) bottom->addWidget(b);

    auto* v = new QVBoxLayout(this);
    v->addWidget(splitter_, 1);
    v->addLayout(bottom);
}

// Puts the stored options into the widgets, with defaults for missing keys. It must run after
// build(), which creates the widgets and the entries of fields_ that at() expects.
void PdfDialog::load_settings() {
    const QSettings& s = *settings_;
    // A stored width that is none of the offered ones leaves the first.
    const int line = line_->findText(stored_text(s, "pdf/line", LINE_DEFAULT));
    line_->setCurrentIndex(line >= 0 ? line : 0);
    mono_->setChecked(widgets::setting_on(s, "pdf/mono", true));
    ch_open_->setChecked(widgets::setting_on(s, "pdf/open", true));
    for (const FieldRow& f : FIELD_ROWS)
        if (f.stored) fields_.at(std::string(f.key))->setText(stored_text(s, "tb/" + std::string(f.key), ""));
    // The name is never remembered: the drawing's own file name, else "rysunek".
    QString name = qs(NO_NAME);
    if (doc_.file_path && !doc_.file_path->empty())
        name = QFileInfo(QString::fromStdString(*doc_.file_path)).completeBaseName();
    // completeBaseName() drops the folder and only the last suffix: "plate.v2.dxf" gives
    // "plate.v2".
    fields_.at("nazwa")->setText(name);
    notes_->setPlainText(stored_text(s, "tb/uwagi", NOTES_DEFAULT));
}

// Each change of line width, colours, fields or notes starts the timer anew, so fast typing costs
// one refresh. ch_open_ is left out because it does not enter sheet_settings(), and content_ calls
// rebuild() directly.
void PdfDialog::connect_refresh() {
    const auto later = [this] { timer_->start(); };
    connect(line_, &QComboBox::currentIndexChanged, this, later);
    connect(mono_, &QCheckBox::toggled, this, later);
    for (auto& [key, e] : fields_) connect(e, &QLineEdit::textChanged, this, later);
    connect(notes_, &QPlainTextEdit::textChanged, this, later);
}

// Reads the widgets afresh at each call, so changes still waiting for the timer are included. The
// line fields are trimmed, the notes are passed on as typed.
sheets::SheetSettings PdfDialog::sheet_settings() const {
    sheets::SheetSettings st;
    // A text that is no finite number keeps the default width of SheetSettings.
    st.line_mm = num::parse_finite(line_->currentText().toStdString()).value_or(st.line_mm);
    st.monochrome = mono_->isChecked();
    for (const auto& [key, e] : fields_) st.fields[key] = e->text().trimmed().toStdString();
    st.fields["uwagi"] = notes_->toPlainText().toStdString();
    return st;
}

// True only for separate sheets with at least one detail; the count guards against index 1 in a
// drawing without details.
bool PdfDialog::multi_page() const { return content_->currentIndex() == 1 && n_details_ > 0; }

// Writes the options that load_settings() reads back, under the same keys. The drawing's name is
// skipped, as its row is not marked as stored. The caller decides when to keep them: done() does
// not call this.
void PdfDialog::remember() {
    QSettings& s = *settings_;
    for (const FieldRow& f : FIELD_ROWS)
        if (f.stored) s.setValue("tb/" + qs(f.key), fields_.at(std::string(f.key))->text().trimmed());
    s.setValue("tb/uwagi", notes_->toPlainText());
    s.setValue("pdf/line", line_->currentText());
    s.setValue("pdf/mono", mono_->isChecked() ? "true" : "false");
    s.setValue("pdf/open", ch_open_->isChecked() ? "true" : "false");
    store_overrides();
}

// Copies the choices of each page into the document under the page's key, replacing the earlier
// entry. Entries whose key has no page now stay, so the choices for the other content mode survive
// a switch.
void PdfDialog::store_overrides() {
    for (const sheets::PdfPage& pg : pages_) {
        PrintOverride o;
        // A missing format or orientation is stored as its automatic or default value, and a scale
        // of 0 as no scale.
        o.fmt = pg.fmt.value_or(sheets::SheetFormat{});
        o.orientation = pg.orientation.value_or(sheets::Orientation::Auto);
        o.scale = pg.scale && *pg.scale != 0.0 ? pg.scale : std::nullopt;
        o.enabled = pg.enabled;
        // "ALL" and "ASM" are no details, so their name is not kept as an override; only a
        // detail's own name is.
        const bool detail = pg.key != "ALL" && pg.key != "ASM";
        if (const auto it = pg.fields.find("nazwa"); detail && it != pg.fields.end()) o.nazwa = it->second;
        doc_.print_overrides[pg.key] = o;
    }
}

// Accepting, cancelling and printing all end here, so the sheet choices and the window layout are
// kept even after a cancel.
void PdfDialog::done(int result) {
    // Stopped first, so no pending refresh() runs after closing.
    timer_->stop();
    store_overrides();
    // Geometry and splitter are saved before QDialog::done() hides the window.
    settings_->setValue("pdf/geom", saveGeometry());
    settings_->setValue("pdf/split", splitter_->saveState());
    QDialog::done(result);
}

}  // namespace vm::dialogs
