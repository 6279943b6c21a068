/*
 * Builds a modeless-of-data editor around one dimension style: the controls are filled from a
 * style, read back into a new one, and never write to the document they were opened on. Control
 * runs from build() through load() to connect_changes(), and from then on a change in a control
 * goes to live_update(), which assembles the style once and hands it to the result line, the
 * number sample and the preview. The tables of size and colour rows tie a control to its JSON key
 * and its member, so filling and reading must agree on their order. The preview owns a small
 * document whose dimensions share one style object.
 */
#include "gui/dialogs/dimstyle_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/geom/num.h"
#include "core/model/keys.h"
#include "core/model/sheets.h"
#include "engine/cadtools/centermark.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/screen_area.h"

namespace vm::dialogs {

namespace {

using dimstyle::DimStyle;
using Json = nlohmann::ordered_json;

// The length is passed along with the pointer, so the view need not end in a zero byte.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

const QColor DARK_BG("#1E1E1E");
// Widget pixels kept free at each edge; transform() takes them off twice per direction.
constexpr int SAMPLE_MARGIN = 16;

// The size spins of "Wielkość wymiarów" in their order.
struct SizeRow {
    // The key under which style() writes the spin's value into the JSON object, and also the
    // spin's object name. It has to name the same value as `member`, which load() reads, or a
    // style would not survive being loaded and read back.
    std::string_view field;
    std::string_view label;
    double max;
    double step;
    std::string_view tip;
    double DimStyle::*member;
    // Rows that leave this out start at 0; the text height sets 0.5, so its spin cannot reach
    // zero.
    double min = 0.0;
};
// Row i belongs to sizes_[i]. The array in the header has the same length, 5, so a new row needs a
// new slot there as well.
const std::array<SizeRow, 5> SIZE_ROWS{{
    {"text_h", "Wysokość tekstu:", 50, 0.5, "Wysokość cyfr na papierze (ISO: 2,5 · 3,5 · 5)", &DimStyle::text_h, 0.5},
    {"arrow", "Wielkość strzałki:", 50, 0.5, "Długość strzałki / wielkość znacznika na papierze", &DimStyle::arrow},
    {"text_gap", "Odstęp tekstu od linii:", 20, 0.25, "Odstęp tekstu od linii wymiarowej", &DimStyle::text_gap},
    {"ext_gap", "Odsunięcie linii pomocniczej:", 20, 0.25, "Przerwa między obiektem a linią pomocniczą",
     &DimStyle::ext_gap},
    {"ext_over", "Wysunięcie linii pomocniczej:", 20, 0.25, "Ile linia pomocnicza wystaje za linię wymiarową",
     &DimStyle::ext_over},
}};

// The colour rows in the order of DimStyle::COLOR_FIELDS.
struct ColorRow {
    std::string_view label;
    colors::Color DimStyle::*member;
    std::string_view tip;
};
// Row i is used together with COLOR_FIELDS[i] and colors_[i]. Reordering only this table would
// store one colour under the key of another.
const std::array<ColorRow, 4> COLOR_ROWS{{
    {"Linia wymiarowa i strzałki:", &DimStyle::color_dim, ""},
    {"Linie pomocnicze:", &DimStyle::color_ext, ""},
    {"Tekst:", &DimStyle::color_text, ""},
    {"Osie i krzyże otworów:", &DimStyle::color_center,
     "Kolor osi otworów (OO) i linii osiowych między liniami (OSL) — warstwa OSIE.\n"
     "DuWarstwy = kolor warstwy OSIE z panelu Warstwy. Zmiana dotyczy wszystkich osi na rysunku."},
}};

constexpr std::string_view SCALE_TIP =
    "Skala rysunku: rozmiary niżej są w mm na papierze, na rysunku × skala.\n"
    "1:10 → tekst 3,5 mm wychodzi na rysunku 35 mm.";
constexpr std::string_view TOL_TIP =
    "Wysokość odchyłek (+0,2 / -0,1) i wymiarów granicznych w stosunku do wartości wymiaru.\n"
    "0,7 — mniejsze, jak w większości rysunków; 1 — tej samej wysokości (norma dopuszcza oba).\n"
    "Tolerancja symetryczna (±0,1) ma zawsze wysokość tekstu.";
// The index is the number of decimals: entry 2 is "0,01".
constexpr std::string_view DECIMAL_TEXTS[] = {"1", "0,1", "0,01", "0,001", "0,0001"};
// build() loops up to MAX_DECIMALS inclusive, so raising that constant without adding a text here
// would read past the array; this stops the compilation instead.
static_assert(std::size(DECIMAL_TEXTS) == dimstyle::MAX_DECIMALS + 1);

constexpr std::string_view SAVE_TEXT = "Zapamiętaj jako domyślny dla nowych rysunków";
constexpr std::string_view SAVE_TIP = "Nowy rysunek (Ctrl+N) i pliki bez stylu Vellomar dostaną ten styl";
constexpr std::string_view FACTORY_TEXT = "Ustawienia fabryczne";
// Written by hand, while the button loads DimStyle{}; when those defaults change, this text has to
// change with them.
constexpr std::string_view FACTORY_TIP =
    "Tekst 3,5 · strzałka 3 · zamknięta wypełniona · nad linią · 0,01 · przecinek · odchyłki 0,7";
constexpr std::string_view PREVIEW_TITLE = "<b>Podgląd</b> (próbka, wielkość tekstu względem detalu jest tu umowna)";
constexpr std::string_view SEP = "   ·   ";

// Two decimals limit what a spin can hold as well as what it shows: a loaded 2.346 becomes 2.35,
// and style() then returns 2.35.
QDoubleSpinBox* size_spin(QWidget* parent, double lo, double hi, double step, std::string_view suffix) {
    auto* s = new QDoubleSpinBox(parent);
    s->setLocale(QLocale(QLocale::Polish, QLocale::Poland));  // shows and takes a decimal comma
    s->setDecimals(2);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    s->setSuffix(qs(suffix));
    return s;
}

// A size on the drawing: one decimal, a trailing ",0" dropped, decimal comma.
std::string drawing_mm(double v) { return num::shown(v, 1); }

// An unset colour becomes an explicit null, not a missing key, so in style() it replaces whatever
// the default style had there.
Json color_json(const colors::Color& c) { return c ? Json(*c) : Json(nullptr); }

}  // namespace

std::optional<DimStyle> saved_default(const QSettings& settings) {
    const QVariant v = settings.value(qs(DEFAULT_KEY), QString());
    // An INI file edited by hand may hold the text unquoted, which the store
    // reads as a list split at the commas.
    const QString text = v.typeId() == QMetaType::QStringList ? v.toStringList().join(",") : v.toString();
    // A key that was never stored arrives here as the empty default given to value(), and ends the
    // same way as a text of blanks.
    if (text.trimmed().isEmpty()) return std::nullopt;
    return DimStyle::from_json_text(text.toStdString());
}

double auto_scale_for(const Document& doc) { return doc.planned_dimscale().value_or(doc.dimscale); }

// ---- the settings' column ---------------------------------------------------

namespace {

// A column that scrolls down only, asking for the whole width and height of
// its page (a scroll area's own hint stops at a few hundred pixels).
class SettingsScroll : public QScrollArea {
public:
    explicit SettingsScroll(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        // The page follows the width of the viewport, so the fields widen with the column.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Minimum makes the hinted width a lower limit. With the horizontal bar switched off, a
        // narrower column would cut off the fields with no way to reach them.
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
        setFocusPolicy(Qt::NoFocus);  // Tab goes from field to field, not to the frame
    }
    QSize sizeHint() const override {
        const QSize page = widget() ? widget()->sizeHint() : QSize();
        // Room for the vertical bar is counted in from the start, so its appearance on a low
        // screen does not take width from the page.
        return {page.width() + bar(), page.height()};
    }
    QSize minimumSizeHint() const override {
        const QSize page = widget() ? widget()->minimumSizeHint() : QSize();
        // The width is held at what the page needs, while the height may shrink to MIN_H; this is
        // what lets the dialog get lower than its settings and scroll them.
        return {page.width() + bar(), MIN_H};
    }

private:
    static constexpr int MIN_H = 160;
    int bar() const { return verticalScrollBar()->sizeHint().width(); }
};

}  // namespace

// ---- the sample -------------------------------------------------------------

StylePreview::StylePreview(bool dark_bg, QWidget* parent) : QWidget(parent), dark_bg_(dark_bg) {
    setObjectName("preview");
    setMinimumSize(380, 300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    doc_.ensure_layer("WYMIARY", 7);
    doc_.ensure_layer(std::string(AXIS_LAYER), 7);
    // A plate 100 by 50 with one rounded corner. The bulge 0.41421356 is tan(90° / 4), a quarter
    // arc from (100, 40) to (90, 50) about (90, 40); the radius dimension below repeats that
    // centre and the radius 10.
    doc_.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {100, 0, 0}, {100, 40, 0.41421356}, {90, 50, 0}, {0, 50, 0}},
                            true));
    // The hole's centre (30, 25) and radius 8 are repeated in the centre marks, the diameter
    // dimension and the end of one linear dimension, so moving the hole means changing them all.
    doc_.add(make<Circle>(Pt{30, 25}, 8.0));
    for (const EntityPtr& l : cadtools::centermark_lines({30, 25}, 8, 3)) doc_.add(l);

    auto linear = [](Pt a, Pt b, Pt loc, double angle) {
        auto d = make<Dimension>(DimKind::Linear);
        d->p1 = a;
        d->p2 = b;
        d->loc = loc;
        d->angle = angle;
        return d;
    };
    auto radial = [](DimKind kind, Pt c, double r, Pt loc) {
        auto d = make<Dimension>(kind);
        d->p1 = c;
        d->radius = r;
        d->loc = loc;
        return d;
    };
    // The one dimension with deviations, +0.2 and -0.1. Without it, changing the tolerance height
    // would show nothing in the sample.
    auto height = linear({0, 0}, {0, 50}, {-16, 25}, 90);
    height->tol = TolKind::Dev;
    height->tol_up = 0.2;
    height->tol_low = -0.1;
    // These pointers are also added to doc_, so restyling through dims_ changes the very objects
    // that get painted. The third dimension joins (0, 50) to (30, 25) at angle 0, so it measures
    // 30 across and not the slanted distance.
    dims_ = {linear({0, 0}, {100, 0}, {50, -16}, 0), height, linear({0, 50}, {30, 25}, {15, 64}, 0),
             radial(DimKind::Diameter, {30, 25}, 8, {60, 18}), radial(DimKind::Radius, {90, 40}, 10, {118, 62})};
    for (const auto& d : dims_) {
        d->layer = "WYMIARY";
        doc_.add(d);
    }
    // Attaches a style to the dimensions before the first paint or bbox() call can ask for one.
    set_style(DimStyle{});
}

void StylePreview::set_style(const DimStyle& style) {
    // A fresh copy is shared by the five dimensions, so later edits to the caller's style do not
    // reach the sample until the next call.
    style_ = std::make_shared<DimStyle>(style);
    // The axis layer takes the centre-mark colour from the drawing's style,
    // as on a drawing.
    doc_.dim_style->color_center = style.color_center;
    for (const auto& d : dims_) d->attach(style_, 1.0, true);
    update();
}

// Fits the union of the entities' boxes into the widget, centred, with y turned over because the
// widget's y runs downwards. For a box from (0, 0) to (200, 100) in a 432 × 332 widget, s =
// min(400 / 200, 300 / 100) = 2, ox = 16 and oy = (332 + 200) / 2 = 266, so (0, 0) lands at (16,
// 266) and (200, 100) at (416, 66).
QTransform StylePreview::transform() const {
    std::optional<Box> box;
    for (const auto& e : doc_.entities) {
        const Box b = e->bbox();
        box = box ? Box{std::min(box->xmin, b.xmin), std::min(box->ymin, b.ymin), std::max(box->xmax, b.xmax),
                        std::max(box->ymax, b.ymax)}
                  : b;
    }
    const Box b = box.value_or(Box{});
    // At least 1 in each direction, so that a flat or empty box does not divide by zero below.
    const double w = std::max(b.xmax - b.xmin, 1.0), h = std::max(b.ymax - b.ymin, 1.0);
    const double s = std::min((width() - 2.0 * SAMPLE_MARGIN) / w, (height() - 2.0 * SAMPLE_MARGIN) / h);
    const double ox = (width() - w * s) / 2 - b.xmin * s;
    const double oy = (height() + h * s) / 2 + b.ymin * s;
    return QTransform(s, 0, 0, -s, ox, oy);
}

void StylePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    RenderStyle rs;
    rs.bg = dark_bg_ ? DARK_BG : QColor(Qt::white);
    rs.dark_bg = dark_bg_;
    rs.pen_px = 1.3;
    rs.dim_pen_px = 1.0;
    rs.min_text_px = 1.0;
    p.fillRect(rect(), rs.bg);
    std::vector<EntityPtr> ents;
    for (const EntityPtr& e : doc_.entities) ents.push_back(e);
    // The dimensions stay the same objects when set_style() gives them another style, so graphics
    // kept from an earlier paint could show the old one.
    renderer_.clear_cache();
    renderer_.draw(p, &doc_, ents, transform(), rs);
}

// ---- the dialog ---------------------------------------------------------------

DimStyleDialog::DimStyleDialog(const Document& doc, QSettings* settings, bool dark_bg, QWidget* parent)
    : QDialog(parent), doc_(doc), settings_(settings) {
    setWindowTitle("Styl wymiarowania");
    // Needed before load(), whose closing live_update() reads it through scale_k(). It is worked
    // out once and stays fixed while the dialog is open.
    auto_k_ = auto_scale_for(doc_);
    build(dark_bg);
    // A drawing without a style of its own starts from the default one; an automatic scale is
    // passed as nothing, which selects entry 0.
    load(doc_.dim_style ? *doc_.dim_style : DimStyle{},
         doc_.dimscale_auto ? std::nullopt : std::optional<double>(doc_.dimscale));
    // The controls must exist by now, and connecting after the first load() keeps the initial
    // filling from reaching these handlers.
    connect_changes();
    live_update();
}

void DimStyleDialog::build(bool dark_bg) {
    auto* groups = new QVBoxLayout;

    // "Wielkość wymiarów"
    auto* size_box = new QGroupBox("Wielkość wymiarów", this);
    auto* size_form = new QFormLayout(size_box);
    scale_ = new QComboBox(size_box);
    scale_->setObjectName("scale");
    scale_->addItem("Automatycznie — wg wielkości rysunku", AUTO);
    // The automatic entry takes index 0, so ISO scale i sits at i + 1; load() counts on this
    // offset.
    for (double s : sheets::ISO_SCALES) scale_->addItem(QString::fromStdString(sheets::scale_label(s)), s);
    scale_->setToolTip(qs(SCALE_TIP));
    size_form->addRow("Skala wymiarów:", scale_);
    for (std::size_t i = 0; i < SIZE_ROWS.size(); ++i) {
        const SizeRow& r = SIZE_ROWS[i];
        sizes_[i] = size_spin(size_box, r.min, r.max, r.step, " mm");
        sizes_[i]->setObjectName(qs(r.field));
        sizes_[i]->setToolTip(qs(r.tip));
        size_form->addRow(qs(r.label), sizes_[i]);
    }
    result_ = new QLabel(size_box);
    result_->setObjectName("result");
    result_->setStyleSheet("color:#C8410A; font-weight:bold;");
    result_->setWordWrap(true);
    size_form->addRow(result_);
    groups->addWidget(size_box);

    // "Strzałki i tekst"
    auto* arrow_box = new QGroupBox("Strzałki i tekst", this);
    auto* arrow_form = new QFormLayout(arrow_box);
    arrow_kind_ = new QComboBox(arrow_box);
    arrow_kind_->setObjectName("arrow_kind");
    // The label is only shown; the key is kept as item data, which style() writes out and load()
    // searches for.
    for (const auto& row : dimstyle::ARROW_KINDS) arrow_kind_->addItem(qs(row.label), qs(row.key));
    arrow_form->addRow("Zakończenie linii:", arrow_kind_);
    text_pos_ = new QComboBox(arrow_box);
    text_pos_->setObjectName("text_pos");
    for (const auto& row : dimstyle::TEXT_POS) text_pos_->addItem(qs(row.label), qs(row.key));
    arrow_form->addRow("Położenie tekstu:", text_pos_);
    tol_h_ = size_spin(arrow_box, dimstyle::TOL_H_MIN, dimstyle::TOL_H_MAX, 0.05, " × wysokość tekstu");
    tol_h_->setObjectName("tol_h");
    tol_h_->setToolTip(qs(TOL_TIP));
    arrow_form->addRow("Wysokość odchyłek:", tol_h_);
    groups->addWidget(arrow_box);

    // "Liczby"
    auto* num_box = new QGroupBox("Liczby", this);
    auto* num_form = new QFormLayout(num_box);
    decimals_ = new QComboBox(num_box);
    decimals_->setObjectName("decimals");
    // Index and item data are the same number here, so load() can select by the decimals directly.
    for (int d = 0; d <= dimstyle::MAX_DECIMALS; ++d) decimals_->addItem(qs(DECIMAL_TEXTS[d]), d);
    num_form->addRow("Dokładność:", decimals_);
    comma_ = new QComboBox(num_box);
    comma_->setObjectName("comma");
    // Comma first, point second: load() picks index 0 or 1 by this order.
    comma_->addItem("przecinek (12,5)", true);
    comma_->addItem("kropka (12.5)", false);
    num_form->addRow("Separator dziesiętny:", comma_);
    keep_zeros_ = new QCheckBox("Pokazuj zera na końcu (10,00 zamiast 10)", num_box);
    keep_zeros_->setObjectName("keep_zeros");
    num_form->addRow(keep_zeros_);
    unit_ = new QCheckBox("Dopisuj jednostkę „mm” (120 mm)", num_box);
    unit_->setObjectName("unit");
    num_form->addRow(unit_);
    sample_ = new QLabel(num_box);
    sample_->setObjectName("sample");
    sample_->setStyleSheet("color:#5A5650;");
    num_form->addRow("Przykład:", sample_);
    groups->addWidget(num_box);

    // "Kolory (DuWarstwy = kolor warstwy wymiarów)"
    auto* color_box = new QGroupBox("Kolory (DuWarstwy = kolor warstwy wymiarów)", this);
    auto* color_form = new QFormLayout(color_box);
    for (std::size_t i = 0; i < COLOR_ROWS.size(); ++i) {
        colors_[i] = new widgets::ColorCombo(color_box);
        colors_[i]->setObjectName(qs(DimStyle::COLOR_FIELDS[i]));
        if (!COLOR_ROWS[i].tip.empty()) colors_[i]->setToolTip(qs(COLOR_ROWS[i].tip));
        color_form->addRow(qs(COLOR_ROWS[i].label), colors_[i]);
    }
    groups->addWidget(color_box);
    groups->addStretch(1);

    auto* right = new QVBoxLayout;
    auto* title = new QLabel(qs(PREVIEW_TITLE), this);
    title->setTextFormat(Qt::RichText);
    right->addWidget(title);
    preview_ = new StylePreview(dark_bg, this);
    right->addWidget(preview_, 1);

    // The settings scroll on a low screen; the dialog asks for their whole
    // height and takes it where the screen has it.
    auto* page = new QWidget(this);
    // The group boxes were created as children of the dialog; setting the layout makes them
    // children of the page, so they scroll with it. The layout has to be in place before the page
    // is given to the scroll area.
    page->setLayout(groups);
    groups->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new SettingsScroll(this);
    scroll->setWidget(page);

    auto* top = new QHBoxLayout;
    top->addWidget(scroll);
    top->addLayout(right, 1);

    auto* bottom = new QHBoxLayout;
    save_ = new QPushButton(qs(SAVE_TEXT), this);
    save_->setObjectName("save_default");
    save_->setToolTip(qs(SAVE_TIP));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field could
    // then press this one.
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, &DimStyleDialog::save_default);
    bottom->addWidget(save_);
    auto* factory = new QPushButton(qs(FACTORY_TEXT), this);
    factory->setObjectName("factory");
    factory->setToolTip(qs(FACTORY_TIP));
    factory->setAutoDefault(false);
    // Also puts the scale back to automatic. Only the controls change; the stored default stays
    // until it is saved again.
    connect(factory, &QPushButton::clicked, this, [this] { load(DimStyle{}, std::nullopt); });
    bottom->addWidget(factory);
    bottom->addStretch(1);
    bottom->addWidget(widgets::ok_cancel(this).box);

    auto* v = new QVBoxLayout(this);
    v->addLayout(top, 1);
    v->addLayout(bottom);
    // Comes after the last row is in the layout, since an earlier hint would leave rows out.
    resize(sizeHint());
    screen_area::keep_on_screen(this);
}

// These signals fire for changes made by code as well as by the user, which is why load() blocks
// them while it fills the controls.
void DimStyleDialog::connect_changes() {
    const auto update = [this] { live_update(); };
    for (QDoubleSpinBox* s : sizes_) connect(s, &QDoubleSpinBox::valueChanged, this, update);
    connect(tol_h_, &QDoubleSpinBox::valueChanged, this, update);
    for (QComboBox* c : {scale_, arrow_kind_, text_pos_, decimals_, comma_})
        connect(c, &QComboBox::currentIndexChanged, this, update);
    for (QCheckBox* c : {keep_zeros_, unit_}) connect(c, &QCheckBox::toggled, this, update);
    for (widgets::ColorCombo* c : colors_) connect(c, &widgets::ColorCombo::aci_chosen, this, update);
}

DimStyle DimStyleDialog::style() const {
    DimStyle base;
    // Starting from a complete dictionary means a key without a control here still reaches
    // from_dict(), with the default style's value.
    Json d = base.to_dict();
    for (std::size_t i = 0; i < SIZE_ROWS.size(); ++i) d[std::string(SIZE_ROWS[i].field)] = sizes_[i]->value();
    d["decimals"] = decimals_->currentData().toInt();
    d["comma"] = comma_->currentData().toBool();
    d["arrow_kind"] = arrow_kind_->currentData().toString().toStdString();
    d["text_pos"] = text_pos_->currentData().toString().toStdString();
    d["keep_zeros"] = keep_zeros_->isChecked();
    d["unit"] = unit_->isChecked();
    for (std::size_t i = 0; i < COLOR_ROWS.size(); ++i)
        d[std::string(DimStyle::COLOR_FIELDS[i])] = color_json(colors_[i]->aci());
    d["tol_h"] = num::round_half_up(tol_h_->value(), 2);
    return DimStyle::from_dict(d);
}

// The exact comparison holds because the item data is the integer -1, which a double represents
// exactly.
bool DimStyleDialog::is_auto() const { return scale_->currentData().toDouble() == AUTO; }

// The list holds drawing scales and k is their reciprocal: 1:10 is stored as 0.1 and gives k = 10,
// so a 3.5 mm text measures 35 mm on the drawing.
double DimStyleDialog::scale_k() const { return is_auto() ? auto_k_ : 1.0 / scale_->currentData().toDouble(); }

void DimStyleDialog::load(const DimStyle& st, std::optional<double> scale) {
    {
        // Each setter would otherwise run live_update() on a mixture of old and new values. The
        // blockers let go at the end of this block, and one refresh follows.
        std::vector<std::unique_ptr<QSignalBlocker>> blocked;
        for (QObject* o : std::initializer_list<QObject*>{scale_, arrow_kind_, text_pos_, decimals_, comma_,
                                                          keep_zeros_, unit_, tol_h_})
            blocked.push_back(std::make_unique<QSignalBlocker>(o));
        for (QDoubleSpinBox* s : sizes_) blocked.push_back(std::make_unique<QSignalBlocker>(s));

        // Entry 0, automatic, remains for a missing, zero, negative, infinite or NaN scale.
        int at = 0;
        if (scale && *scale > 0 && std::isfinite(*scale)) {
            // The nearest ISO entry; on a tie the earlier, larger scale.
            const double s = 1.0 / *scale;
            double best = 0.0;
            for (std::size_t i = 0; i < sheets::ISO_SCALES.size(); ++i) {
                const double diff = std::fabs(sheets::ISO_SCALES[i] - s);
                // `at == 0` also means that nothing has been taken yet, so the first entry is
                // accepted without looking at the initial `best`.
                if (at == 0 || diff < best) {
                    at = int(i) + 1;
                    best = diff;
                }
            }
        }
        scale_->setCurrentIndex(at);
        // A value outside a spin's range shows clamped to it.
        for (std::size_t i = 0; i < SIZE_ROWS.size(); ++i) sizes_[i]->setValue(st.*(SIZE_ROWS[i].member));
        const auto by_key = [](QComboBox* c, std::string_view key) {
            // findData() gives -1 for a key not in the list; the first entry is chosen then, as
            // index -1 would leave the box without a selection and style() with an empty key.
            c->setCurrentIndex(std::max(0, c->findData(qs(key))));
        };
        by_key(arrow_kind_, to_key(st.arrow_kind));
        by_key(text_pos_, to_key(st.text_pos));
        // Keeps the index inside the list, so 7 decimals would select the last entry and -1 the
        // first.
        decimals_->setCurrentIndex(std::clamp(st.decimals, 0, dimstyle::MAX_DECIMALS));
        comma_->setCurrentIndex(st.comma ? 0 : 1);
        keep_zeros_->setChecked(st.keep_zeros);
        unit_->setChecked(st.unit);
        tol_h_->setValue(st.tol_h);
    }
    for (std::size_t i = 0; i < COLOR_ROWS.size(); ++i) colors_[i]->set_aci(st.*(COLOR_ROWS[i].member));
    // Placed after the colours, which are set outside the blocked part, so the sample sees the
    // whole style.
    live_update();
}

void DimStyleDialog::live_update() {
    const DimStyle st = style();
    const double k = scale_k();
    const std::string lab = sheets::scale_label(1.0 / k);
    const std::string how = is_auto() ? "automatycznie " + lab : lab;
    // With k = 10, text 3.5, arrow 3 and tolerance height 0.7, the line gives 35 mm, 30 mm and 3.5
    // × 0.7 × 10 = 24,5 mm.
    result_->setText(QString::fromStdString("Na rysunku (" + how + "): tekst " + drawing_mm(st.text_h * k) +
                                            " mm, strzałka " + drawing_mm(st.arrow * k) + " mm, odchyłki " +
                                            drawing_mm(st.text_h * st.tol_h * k) + " mm"));
    const std::string unit = st.unit ? " mm" : "";
    // 1250.5 brings out the separator and the precision, 12 shows what happens to trailing zeros,
    // and 45 stands for an angle, which takes a degree sign and no unit.
    sample_->setText(QString::fromStdString(st.fmt(1250.5) + unit + std::string(SEP) + "Ø" + st.fmt(12) + unit +
                                            std::string(SEP) + st.fmt(45) + "°"));
    preview_->set_style(st);
}

void DimStyleDialog::save_default() {
    if (!settings_) return;
    // Stores the controls as they stand, without the scale, at the moment of the click; cancelling
    // the dialog afterwards does not take it back.
    settings_->setValue(qs(DEFAULT_KEY), QString::fromStdString(style().to_json_text()));
    save_->setText(qs(SAVED_TEXT));
}

}  // namespace vm::dialogs
