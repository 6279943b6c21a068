/*
 * Lets the user change how drawings are displayed, with each choice taking effect at once. A
 * control's signal updates one member of working_, and changed() hands the whole configuration to
 * the callback. In the other direction, show_config puts a configuration into the controls without
 * setting off that path; it serves the opening of the dialog and the return to defaults. opening_
 * is left as it was given, so that reject() can apply it again whatever was tried in between.
 */
#include "gui/dialogs/view_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/services/app_config.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/dialog_buttons.h"

namespace vm::dialogs {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

constexpr std::string_view OWN_PREFIX = "Własny  ";
constexpr std::string_view FILL_AUTO = "Automatyczny (zielony)";
constexpr std::string_view FILL_TIP =
    "Kolor podglądu materiału: Widok / Detale → Wypełnij zamknięte kontury (WYP). Półprzezroczysty — linie "
    "zostają widoczne. Nie zmienia pliku.";
constexpr std::string_view SCHEME_TIP =
    "Które skróty wygrywają, gdy znaczą co innego: polskie — O okrąg, PR prostokąt, W wymiar · standard CAD — "
    "O odsuń, PR właściwości, W eksport, okrąg C, prostokąt REC. Pozostałe skróty działają w obu zestawach.";
constexpr std::string_view INFO =
    "Jasne tło i kolory linii: Widok → Ciemne tło, Widok → Kolory linii z pliku. Lista skrótów w wybranym "
    "zestawie: F1.";
constexpr std::string_view ANTIALIAS_TEXT = "Wygładzanie linii (wyłączone = ostrzejsze, jaśniejsze linie 1 px)";

}  // namespace

// The colours written here are in upper case because select_bg looks for the upper-cased text
// first and the comparison is case-sensitive.
const std::array<ViewSettingsDialog::Preset, 5> ViewSettingsDialog::BG_PRESETS{{
    {"Ciemny (domyślny)", app_config::CANVAS_BG_DARK},
    {"Czarny", "#000000"},
    {"Grafit (jak w v0.14)", "#1E1E1E"},
    {"Granatowy", "#0E1621"},
    {"Szary (standard CAD)", "#212830"},
}};

const std::array<ViewSettingsDialog::SchemeRow, 2> ViewSettingsDialog::SCHEMES{{
    {"Polskie (L, PL, PR, O, OB, UT, OD…)", command_table::Scheme::Pl},
    {"Standard CAD (L, PL, REC, C, RO, TR, O…)", command_table::Scheme::Cad},
}};

ViewConfig ViewSettingsDialog::defaults() {
    ViewConfig c;
    c.bg_dark = std::string(app_config::CANVAS_BG_DARK);
    c.line_px = app_config::LINE_PX;
    c.antialias = true;
    c.cmd_scheme = command_table::Scheme::Pl;
    c.fill_color = std::nullopt;
    return c;
}

ViewSettingsDialog::ViewSettingsDialog(QWidget* parent, const ViewConfig& current, Apply apply_cb)
    : QDialog(parent), opening_(current), working_(current), apply_(std::move(apply_cb)) {
    setWindowTitle("Ustawienia rysowania");
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    bg_ = new QComboBox(this);
    bg_->setObjectName("bg_dark");
    // The colour is both part of the visible text and the item's data; lookups and choices go by
    // the data alone.
    for (const Preset& p : BG_PRESETS) bg_->addItem(qs(p.name) + "  " + qs(p.color), qs(p.color));
    // The entry without a colour marks the one that opens the colour picker. It has to stay last,
    // since select_bg inserts new colours just before the final row.
    bg_->addItem(qs(OWN_COLOR), QString());
    form->addRow("Tło (ciemne):", bg_);

    line_ = new QDoubleSpinBox(this);
    line_->setObjectName("line_px");
    line_->setDecimals(2);
    line_->setRange(0.5, 4.0);
    line_->setSingleStep(0.25);
    line_->setSuffix(" px");
    form->addRow("Grubość linii:", line_);

    antialias_ = new QCheckBox(qs(ANTIALIAS_TEXT), this);
    antialias_->setObjectName("antialias");
    form->addRow(QString(), antialias_);

    fill_ = new widgets::ColorCombo(this, false, true, qs(FILL_AUTO));
    fill_->setObjectName("fill_color");
    fill_->setToolTip(qs(FILL_TIP));
    form->addRow("Kolor wypełnienia:", fill_);

    scheme_ = new QComboBox(this);
    scheme_->setObjectName("cmd_scheme");
    for (const SchemeRow& s : SCHEMES) scheme_->addItem(qs(s.label), int(s.scheme));
    scheme_->setToolTip(qs(SCHEME_TIP));
    form->addRow("Skróty poleceń:", scheme_);
    v->addLayout(form);

    auto* info = new QLabel(qs(INFO), this);
    info->setObjectName("info");
    info->setWordWrap(true);
    info->setStyleSheet("color:#5A5650; font-size:10px;");
    v->addWidget(info);

    const widgets::OkCancel buttons = widgets::ok_cancel(this);
    QPushButton* reset_button = buttons.box->addButton("Domyślne", QDialogButtonBox::ResetRole);
    reset_button->setObjectName("defaults");
    connect(reset_button, &QPushButton::clicked, this, [this] { reset(); });
    v->addWidget(buttons.box);

    // Runs before the connections are made, so opening the dialog doesn't call the callback.
    show_config(working_);

    // Only a user's choice reaches these: values shown from code are set
    // with the signals blocked (the combos' `activated` is the user's alone).
    connect(bg_, &QComboBox::activated, this, [this](int i) { bg_chosen(i); });
    connect(line_, &QDoubleSpinBox::valueChanged, this, [this](double px) {
        working_.line_px = px;
        changed();
    });
    connect(antialias_, &QCheckBox::toggled, this, [this](bool on) {
        working_.antialias = on;
        changed();
    });
    connect(fill_, &widgets::ColorCombo::aci_chosen, this, [this](colors::Color c) {
        working_.fill_color = c;
        changed();
    });
    connect(scheme_, &QComboBox::activated, this, [this](int i) {
        // The item's data holds the scheme as an int, so the choice doesn't depend on the order of
        // the rows.
        working_.cmd_scheme = command_table::Scheme(scheme_->itemData(i).toInt());
        changed();
    });
}

void ViewSettingsDialog::show_config(const ViewConfig& c) {
    select_bg(QString::fromStdString(c.bg_dark));
    {
        const QSignalBlocker block(line_);
        line_->setValue(c.line_px);
    }
    {
        const QSignalBlocker block(antialias_);
        antialias_->setChecked(c.antialias);
    }
    fill_->set_aci(c.fill_color);
    const int at = scheme_->findData(int(c.cmd_scheme));
    // A scheme that has no row shows the first one; working_ is not changed by that.
    scheme_->setCurrentIndex(at >= 0 ? at : 0);
}

// Selects the row of a colour and adds one when there is none. A stored "#1e1e1e" finds the preset
// "#1E1E1E" by its upper-case form; the second search, with the text as given, finds an own colour
// that was added earlier in lower case.
void ViewSettingsDialog::select_bg(const QString& color) {
    int at = color.isEmpty() ? -1 : bg_->findData(color.toUpper());
    if (at < 0) at = bg_->findData(color);
    if (at < 0) {
        // With the five presets and the picker entry the count is 6, so the first own colour goes
        // to row 5 and the picker entry moves to 6.
        at = bg_->count() - 1;  // just before "Własny kolor…"
        bg_->insertItem(at, qs(OWN_PREFIX) + color, color);
    }
    const QSignalBlocker block(bg_);
    bg_->setCurrentIndex(at);
}

void ViewSettingsDialog::bg_chosen(int index) {
    QString color = bg_->itemData(index).toString();
    if (color.isEmpty()) {
        const QString now = QString::fromStdString(working_.bg_dark);
        const auto picked = boxes::get_color(this, QColor(now), "Kolor tła");
        if (!picked) {
            // By now the combo already shows the picker entry, so after a cancelled choice the row
            // of the colour still in use is selected again.
            select_bg(now);
            return;
        }
        color = picked->name(QColor::HexRgb).toUpper();
        // Adds or selects the row of the picked colour. This doesn't come back into bg_chosen,
        // because `activated` isn't emitted when code changes the index.
        select_bg(color);
    }
    working_.bg_dark = color.toStdString();
    changed();
}

void ViewSettingsDialog::changed() {
    // An empty callback is allowed: the dialog then only collects the choices in working_.
    if (apply_) apply_(working_);
}

// The defaults are applied like any other choice and opening_ is not touched, so Cancel after this
// still returns to the configuration the dialog was opened with.
void ViewSettingsDialog::reset() {
    working_ = defaults();
    show_config(working_);
    changed();
}

void ViewSettingsDialog::reject() {
    // Applied even when nothing was changed, and before the dialog closes. Accepting needs no such
    // step, as the last choice has been applied already.
    if (apply_) apply_(opening_);
    QDialog::reject();
}

}  // namespace vm::dialogs
