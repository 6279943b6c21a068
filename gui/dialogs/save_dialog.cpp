/*
 * Puts the save options under a file browser in save mode and writes the document when the browser
 * calls write. build_options creates and wires the widgets, and these hold the user's choices:
 * fmt, version and image_options read them back on demand, for the panel's texts as well as for
 * the writing. The widgets must therefore exist before update_panel runs. write runs write_format
 * through save_room::write; if no exception comes out, it stores the settings and fills the saved_
 * results, otherwise both stay as they were and the browser is told how the attempt ended.
 */
#include "gui/dialogs/save_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/services/backup.h"
#include "core/services/errlog.h"
#include "core/services/errors.h"
#include "core/services/path_utf8.h"
#include "fileio/backup_dxf.h"
#include "fileio/dxf_writer.h"
#include "fileio/writers/plt/plt_writer.h"
#include "gui/widgets/app_settings.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/dxf_versions.h"
#include "gui/widgets/wheel_filter.h"
#include "gui/widgets/wrap_radio.h"

namespace vm::dialogs {

namespace {

constexpr std::string_view TITLE = "Zapisz jako";
constexpr std::string_view WRITE_ERROR = "Błąd zapisu";
constexpr std::string_view SECONDARY = "color: #5A5650;";
constexpr int DEFAULT_DPI = 300;
constexpr int FALLBACK_DPI = 96;  // a stored resolution outside the choices

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QString qs(const std::string& s) { return QString::fromStdString(s); }
// Rounds to no decimals, for the millimetre sizes in the result line.
QString whole(double v) { return qs(num::shown(v, 0)); }

// Runs in the constructor's initializer list, before the option widgets exist, so the format is
// fixed to DXF here. This has to agree with the radio button that build_options ticks at the
// start; format_changed replaces extension and filter name later.
BrowserArgs browser_args(const std::optional<QString>& start, recent::RecentFiles* recent, thumbs::ThumbLoader* loader,
                         const std::optional<QString>& library_dir) {
    BrowserArgs a;
    a.mode = BrowserMode::Save;
    a.title = qs(TITLE);
    a.start = start;
    a.exts = {".dxf"};
    a.filter_name = qs(format_row(SaveFormat::Dxf).filter_name);
    a.recent = recent;
    a.loader = loader;
    a.library_dir = library_dir;
    return a;
}

// Lets a typed name lose the extension of another format too: "part.dxf" saved as PNG becomes
// "part.png", not "part.dxf.png".
BrowserTraits save_traits() {
    BrowserTraits t;
    t.strip_exts = SAVE_STRIP_EXTS;
    return t;
}

}  // namespace

// A format without a row gets the first one, DXF. The reference points into the constant FORMATS
// table, so callers may keep it.
const FormatRow& format_row(SaveFormat f) {
    for (const FormatRow& r : FORMATS)
        if (r.format == f) return r;
    return FORMATS[0];
}

std::vector<std::pair<std::string, QString>> SaveAsDialog::version_items() { return widgets::dxf_version_items(); }

// The steps depend on each other: build_options leaves the version box empty, the fill then
// selects a version, and update_panel reads that selection for the hint. An unknown version code
// from the caller is passed over in favour of the stored one. The document is held by reference
// and must outlive the dialog.
SaveAsDialog::SaveAsDialog(const Document& doc, const std::optional<QString>& start_path,
                           const std::optional<std::string>& version, QWidget* parent, Renderer* renderer,
                           recent::RecentFiles* recent, thumbs::ThumbLoader* loader,
                           const std::optional<QString>& library_dir)
    : FileBrowserDialog(parent, browser_args(start_path, recent, loader, library_dir), save_traits()),
      doc_(doc),
      renderer_(renderer) {
    build_options();
    // The version: the one given, else the one last saved, else R2010.
    const std::string stored = widgets::open_settings()->value("dxf_version").toString().toStdString();
    widgets::fill_dxf_versions(version_box_, version && dxf_writer::is_dxf_version(*version) ? *version : stored);
    update_panel();
}

SaveAsDialog::~SaveAsDialog() = default;

// Builds the panel from top to bottom and loads the stored choices into it. The signals are
// connected last, so that setting the initial states can't call update_panel while some of the
// widgets it uses are still null.
void SaveAsDialog::build_options() {
    const auto settings = widgets::open_settings();
    auto* panel = new QWidget;
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 6, 0, 0);
    auto* wheel = new widgets::WheelFilter(this);

    // 1. The format.
    auto* formats = new QGroupBox("Format");
    auto* fv = new QVBoxLayout(formats);
    fv->setSpacing(2);
    format_group_ = new QButtonGroup(this);
    // The button's id is its index in FORMATS, and fmt() turns the checked id back into a format
    // by that index. Reordering FORMATS moves buttons and ids together, but format_buttons_ has a
    // fixed size of 4 and must grow with the table.
    for (std::size_t i = 0; i < FORMATS.size(); ++i) {
        const FormatRow& r = FORMATS[i];
        // The description wraps in a narrow pane instead of being cut.
        auto* b = new widgets::WrapRadio(qs(label_of(r.format)) + " — " + qs(r.description));
        b->setObjectName("fmt_" + qs(to_key(r.format)));
        format_buttons_[i] = b;
        format_group_->addButton(b, static_cast<int>(i));
        fv->addWidget(b);
    }
    // Ticks DXF, the format browser_args announced. The toggle handler isn't connected yet, so the
    // browser's extension isn't set a second time.
    format_buttons_[0]->setChecked(true);
    v->addWidget(formats);

    // 2. DXF: the version and its hint; the version of the file read.
    dxf_group_ = new QGroupBox("DXF");
    auto* dform = new QFormLayout(dxf_group_);
    version_box_ = new QComboBox;
    version_box_->setObjectName("version_box");
    wheel->install_on(version_box_);
    dform->addRow("Wersja:", version_box_);
    hint_ = new QLabel;
    hint_->setObjectName("hint");
    hint_->setWordWrap(true);
    hint_->setStyleSheet(qs(SECONDARY));
    dform->addRow(hint_);
    // The row with the source version appears just for a document that carries one.
    if (doc_.dxf_version) {
        auto* source = new QLabel("Plik źródłowy: " + qs(dxf_writer::version_label(*doc_.dxf_version)));
        source->setObjectName("source_version");
        source->setStyleSheet(qs(SECONDARY));
        dform->addRow(source);
    }
    v->addWidget(dxf_group_);

    // 3. The picture.
    image_group_ = new QGroupBox("Obraz");
    image_form_ = new QFormLayout(image_group_);
    mono_ = new QCheckBox("Czarne linie (bez kolorów warstw)");
    mono_->setObjectName("img_mono");
    mono_->setChecked(widgets::setting_on(*settings, "img_mono", true));
    transparent_ = new QCheckBox("Przezroczyste tło");
    transparent_->setObjectName("img_transp");
    transparent_->setChecked(widgets::setting_on(*settings, "img_transp", false));
    dpi_box_ = new QComboBox;
    dpi_box_->setObjectName("dpi_box");
    // The number is kept as item data beside the "300 dpi" text; findData below, image_options and
    // store_settings work with that number.
    for (int d : DPI_CHOICES) dpi_box_->addItem(qs(num::int_text(d)) + " dpi", d);
    wheel->install_on(dpi_box_);
    // With no stored value the choice is 300. A stored text that isn't a number becomes 96, and a
    // number outside DPI_CHOICES, say 200, isn't found by findData (-1) and also ends at 96.
    int dpi = DEFAULT_DPI;
    if (settings->contains("img_dpi"))
        dpi = static_cast<int>(
            num::parse_int(settings->value("img_dpi").toString().toStdString()).value_or(FALLBACK_DPI));
    const int at = dpi_box_->findData(dpi);
    dpi_box_->setCurrentIndex(at >= 0 ? at : dpi_box_->findData(FALLBACK_DPI));
    // The box sits in a widget of its own so that update_panel can hide the whole form row, label
    // included, by naming this widget.
    dpi_row_ = new QWidget;
    auto* dh = new QHBoxLayout(dpi_row_);
    dh->setContentsMargins(0, 0, 0, 0);
    dh->addWidget(dpi_box_);
    dh->addStretch(1);
    image_form_->addRow(mono_);
    image_form_->addRow(transparent_);
    image_form_->addRow("Rozdzielczość:", dpi_row_);
    v->addWidget(image_group_);

    // 4. Contours only.
    ch_contours_ = new QCheckBox("Tylko kontury — bez wymiarów\ni opisów (pod laser)");
    ch_contours_->setObjectName("ch_contours");
    ch_contours_->setChecked(widgets::setting_on(*settings, "save_contours", false));
    v->addWidget(ch_contours_);

    // 5. What will be written.
    info_ = new QLabel;
    info_->setObjectName("info");
    info_->setWordWrap(true);
    info_->setStyleSheet(qs(SECONDARY));
    v->addWidget(info_);

    extra()->addWidget(panel);

    // Moving from DXF to PNG emits idToggled twice, for id 0 going off and id 3 going on. Reacting
    // to the second alone runs format_changed once, when the new button is already checked.
    connect(format_group_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) format_changed();
    });
    // These inputs change what the panel says: the version its hint, the resolution and the
    // contours box the info text.
    connect(version_box_, &QComboBox::currentIndexChanged, this, [this] { update_panel(); });
    connect(dpi_box_, &QComboBox::currentIndexChanged, this, [this] { update_panel(); });
    connect(ch_contours_, &QCheckBox::toggled, this, [this] { update_panel(); });
}

// checkedId() is -1 when no button is checked. That case, an id outside the table and a group not
// yet created all give DXF.
SaveFormat SaveAsDialog::fmt() const {
    const int id = format_group_ ? format_group_->checkedId() : -1;
    return id >= 0 && id < static_cast<int>(FORMATS.size()) ? FORMATS[static_cast<std::size_t>(id)].format
                                                            : SaveFormat::Dxf;
}

// Reads the code kept as item data, not the text shown. It needs version_box_ to exist, unlike
// fmt(), which copes without its group.
std::string SaveAsDialog::version() const { return version_box_->currentData().toString().toStdString(); }

QString SaveAsDialog::save_ext() const {
    // The browser asks while it is being built, before the panel exists.
    return "." + qs(to_key(format_group_ ? fmt() : SaveFormat::Dxf));
}

// Collects the image choices for both picture formats and for the pixel size in info_text. The
// resolution is filled in for SVG as well, though its row is hidden then, and contours_only comes
// from the same box that DXF uses.
export_image::ImageOptions SaveAsDialog::image_options() const {
    export_image::ImageOptions o;
    o.monochrome = mono_->isChecked();
    o.transparent = transparent_->isChecked();
    o.contours_only = ch_contours_->isChecked();
    o.dpi = dpi_box_->currentData().toInt();
    return o;
}

// Gives the browser the new extension and file kind, then refreshes the panel. A change of format
// has to come through here, since update_panel alone leaves the browser's extension as it was.
void SaveAsDialog::format_changed() {
    set_exts({save_ext()}, qs(format_row(fmt()).filter_name));
    update_panel();
}

// Recomputes visibility and texts from the current choices, so it can be called at any time once
// build_options is done, and repeated calls do no harm.
void SaveAsDialog::update_panel() {
    const SaveFormat f = fmt();
    // (The extension label follows the format through set_exts.)
    dxf_group_->setVisible(f == SaveFormat::Dxf);
    // Hiding the box for PLT doesn't untick it: the tick returns with the next format, and
    // store_settings saves it whatever the format.
    ch_contours_->setVisible(f != SaveFormat::Plt);
    image_group_->setVisible(f == SaveFormat::Svg || f == SaveFormat::Png);
    // SVG shares the group but is written in millimetres, so the resolution row is left to PNG.
    image_form_->setRowVisible(dpi_row_, f == SaveFormat::Png);
    hint_->setText(qs(dxf_writer::dxf_hint(version())));
    ok_button()->setText("Zapisz " + qs(to_key(f)).toUpper());
    info_->setText(info_text());
}

// Describes the file that the present choices would give. For PNG the size comes from png_pixels
// with the same options that export_png receives later.
QString SaveAsDialog::info_text() const {
    switch (fmt()) {
        case SaveFormat::Png: {
            const export_image::ImageOptions o = image_options();
            const export_image::PngPixels px = export_image::png_pixels(doc_, o);
            QString t = "Obraz " + qs(num::int_text(px.width)) + " × " + qs(num::int_text(px.height)) + " px";
            // Turns pixels per millimetre back into dpi, 25.4 mm to the inch. Asked for 300 dpi
            // but given 5.9055 px/mm, got is 150, and the text adds that the resolution was
            // lowered. Rounding matters: 300 dpi is about 11.811 px/mm, and cutting off the
            // decimals could report 299 and a reduction that never happened.
            const long long got = std::lround(px.px_per_mm * 25.4);
            if (px.width != 0 && got < o.dpi)
                t += " (rysunek duży — rozdzielczość obniżona do " + qs(num::int_text(got)) + " dpi)";
            return t;
        }
        case SaveFormat::Svg: return "Skala 1:1 — wymiary dokumentu SVG w milimetrach.";
        case SaveFormat::Plt:
            return "HPGL: 40 jednostek = 1 mm, łuki dokładne (AA), każda warstwa = osobne pióro. Tylko geometria do "
                   "cięcia — bez wymiarów, opisów i osi; ukryte warstwy pomijane.";
        case SaveFormat::Dxf:
            return ch_contours_->isChecked()
                       ? "Tylko kontury: to kopia do cięcia — bieżący plik się nie zmienia."
                       : "Zapis DXF ustawia ten plik jako bieżący (Ctrl+S zapisze go w tej samej wersji).";
    }
    return {};
}

// Writes one file and returns the line describing it; failures leave as exceptions for write() to
// handle. The expected state of the target is handed to each exporter. Only the DXF branch fills
// warnings.
QString SaveAsDialog::write_format(SaveFormat f, const std::string& p, const backup::ExpectedTarget& expect,
                                   std::vector<std::string>& warnings) {
    QString info;
    switch (f) {
        case SaveFormat::Dxf: {
            // Nothing to save is said, as for the pictures, before any file
            // (or .bak) is touched.
            if (const std::string_view empty = dxf_writer::nothing_to_write(doc_, ch_contours_->isChecked());
                !empty.empty())
                throw UserError(std::string(empty));
            // The previous file kept as .bak at every DXF save-as, contours only too.
            if (widgets::setting_on(*widgets::open_settings(), "backup/bak", true))
                backup::make_bak(path_utf8::fs_path(p));
            // Assigned rather than appended, so if save_room::write runs the lambda again,
            // warnings from the first attempt aren't kept twice.
            warnings = backup::safe_export(doc_, p, version(), ch_contours_->isChecked(), expect);
            info = qs(dxf_writer::version_label(version()));
            if (backup::written_direct(warnings)) info += " · " + qs(backup::DIRECT_SAVE_WARNING);
            break;
        }
        case SaveFormat::Plt: {
            const plt::Result r = plt::export_hpgl(doc_, p, expect);
            // Layers may share a pen, so the set counts different pens: three layers on pens 1, 2
            // and 2 are reported as 2.
            std::set<int> pens;
            for (const auto& [layer, pen] : r.pens) pens.insert(pen);
            info = "PLT " + qs(num::int_text(r.objects)) +
                   " obiektów, pióra: " + qs(num::int_text(static_cast<long long>(pens.size()))) + ", " +
                   whole(r.size_mm.first) + " × " + whole(r.size_mm.second) + " mm";
            break;
        }
        case SaveFormat::Svg: {
            const export_image::SizeMm s = export_image::export_svg(doc_, p, image_options(), renderer_, expect);
            info = "SVG " + whole(s.width) + " × " + whole(s.height) + " mm";
            break;
        }
        case SaveFormat::Png: {
            const export_image::PngResult r = export_image::export_png(doc_, p, image_options(), renderer_, expect);
            // The dpi is taken from the export's result, not from the box, as a large drawing may
            // get less than was chosen.
            info = "PNG " + qs(num::int_text(r.width)) + " × " + qs(num::int_text(r.height)) + " px, " +
                   qs(num::int_text(r.dpi)) + " dpi";
            break;
        }
    }
    return info;
}

// Maps the attempt to the three answers the browser knows. The format is read once at the start,
// so the file, the stored settings and the results all speak of the same one.
WriteOutcome SaveAsDialog::write(const QString& path, const backup::ExpectedTarget& expect) {
    const std::string p = path.toStdString();
    const SaveFormat f = fmt();
    QString info;
    std::vector<std::string> warnings;
    try {
        // The lambda may be run a second time after memory ran out and room_ was freed; p, f and
        // expect stay the same for both runs.
        info = save_room::write(this, room_, path, [&] { return write_format(f, p, expect, warnings); });
    } catch (const std::exception& e) {
        // Saved by another program meanwhile: nothing was put in place, and
        // the browser asks again about that file.
        if (const auto* s = dynamic_cast<const backup::SaveError*>(&e); s && s->kind() == backup::SaveFailure::Changed)
            return WriteOutcome::TargetChanged;
        // Every failure of a save reaches the user; the dialog stays open as it was.
        errlog::log_exception(WRITE_ERROR);
        boxes::critical(this, qs(WRITE_ERROR), "Nie udało się zapisać:\n" + path + "\n\n" + save_room::failure_text(e));
        return WriteOutcome::Failed;
    }
    // Reached after a successful write only. The results are replaced together, and saved_version_
    // is emptied for formats other than DXF so that no version from elsewhere is reported.
    store_settings(f, path);
    saved_format_ = f;
    saved_version_ = f == SaveFormat::Dxf ? std::optional<std::string>(version()) : std::nullopt;
    result_info_ = info;
    warnings_ = std::move(warnings);
    return WriteOutcome::Written;
}

// Keeps the choices for the next dialog: build_options reads the contours and image keys, the
// constructor reads dxf_version. Version and image options are stored just for the formats that
// use them, so saving a PLT leaves the last DXF version and resolution untouched.
void SaveAsDialog::store_settings(SaveFormat f, const QString& path) const {
    const auto s = widgets::open_settings();
    s->setValue("save_contours", ch_contours_->isChecked());
    s->setValue("last_dir", folder_of(path));
    if (f == SaveFormat::Dxf) s->setValue("dxf_version", qs(version()));
    if (f == SaveFormat::Svg || f == SaveFormat::Png) {
        s->setValue("img_mono", mono_->isChecked());
        s->setValue("img_transp", transparent_->isChecked());
        s->setValue("img_dpi", dpi_box_->currentData().toInt());
    }
    s->sync();
}

}  // namespace vm::dialogs
