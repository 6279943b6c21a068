// The "Zapisz jako" window: the file browser in save mode with an options
// panel under its preview, through which the user chooses the format (DXF,
// PLT, SVG, PNG), the DXF version, the image options and whether only the
// cutting contours are written. The dialog writes the file itself, in the
// browser's `write` hook (after the name, folder and overwrite checks), and
// reports what it wrote:
//
//   dialogs::SaveAsDialog d(doc, save_path, save_version, this, &canvas.renderer, &recent, &thumbs, lib);
//   if (d.exec() == QDialog::Accepted) {
//       prompt("Zapisano: " + *d.saved_path() + "  (" + *d.result_info() + ")");
//       for (const auto& w : d.warnings()) ...;                 // what a DXF could not hold
//       if (d.saved_format() == SaveFormat::Dxf && !d.ch_contours()->isChecked()) ...;  // the new current file
//   }
//
// Nothing is written and none of its settings is stored unless a write
// succeeds; a failed write ("Błąd zapisu") leaves the dialog open. A write
// that finds no memory may free the room its caller hands in (`set_room`:
// the tab's undo history) and try once more (gui/widgets/save_room.h).
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/keys.h"
#include "fileio/qt/export_image.h"
#include "gui/dialogs/file_browser.h"
#include "gui/widgets/save_room.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace vm {
class Document;
class Renderer;
}  // namespace vm

namespace vm::dialogs {

enum class SaveFormat { Dxf, Plt, Svg, Png };
inline constexpr std::array<KeyRow<SaveFormat>, 4> SAVE_FORMATS{{
    {SaveFormat::Dxf, "dxf", "DXF"},
    {SaveFormat::Plt, "plt", "PLT"},
    {SaveFormat::Svg, "svg", "SVG"},
    {SaveFormat::Png, "png", "PNG"},
}};
constexpr const auto& key_table(SaveFormat) { return SAVE_FORMATS; }

// The formats in the order of their radio buttons: what the button says
// after the label and " — ", and the name of the file kind in the browser.
struct FormatRow {
    SaveFormat format;
    std::string_view description;
    std::string_view filter_name;
};
inline constexpr std::array<FormatRow, 4> FORMATS{{
    {SaveFormat::Dxf, "rysunek CAD — edycja, CAM, laser", "Rysunki DXF"},
    {SaveFormat::Plt, "HPGL — ploter tnący, pióro wg warstwy", "Pliki PLT (HPGL)"},
    {SaveFormat::Svg, "wektor 1:1 w mm — Inkscape, LightBurn", "Pliki SVG"},
    {SaveFormat::Png, "obraz — podgląd, e-mail, dokumentacja", "Obrazy PNG"},
}};
const FormatRow& format_row(SaveFormat f);

// The resolutions offered for PNG, shown as "N dpi".
inline constexpr std::array<int, 4> DPI_CHOICES{96, 150, 300, 600};

// The further extensions cut from a typed name before the chosen one is added.
inline const QStringList SAVE_STRIP_EXTS{".dxf", ".plt", ".svg", ".png"};

class SaveAsDialog : public FileBrowserDialog {
    Q_OBJECT
public:
    SaveAsDialog(const Document& doc, const std::optional<QString>& start_path = std::nullopt,
                 const std::optional<std::string>& version = std::nullopt, QWidget* parent = nullptr,
                 Renderer* renderer = nullptr, recent::RecentFiles* recent = nullptr,
                 thumbs::ThumbLoader* loader = nullptr, const std::optional<QString>& library_dir = std::nullopt);
    ~SaveAsDialog() override;

    // The DXF versions of the version box: code and "DXF " with its label.
    static std::vector<std::pair<std::string, QString>> version_items();

    SaveFormat fmt() const;
    // The code of the chosen DXF version ("R2010").
    std::string version() const;
    QString save_ext() const override;
    export_image::ImageOptions image_options() const;
    WriteOutcome write(const QString& path, const backup::ExpectedTarget& expect) override;

    // Results, nothing until a write succeeded (`saved_path` is the browser's).
    const std::optional<SaveFormat>& saved_format() const { return saved_format_; }
    const std::optional<std::string>& saved_version() const { return saved_version_; }
    const std::optional<QString>& result_info() const { return result_info_; }
    // What the DXF file could not hold (the writer's warnings; empty for the other formats).
    const std::vector<std::string>& warnings() const { return warnings_; }
    // The contours-only box: when ticked, the DXF written holds contours only.
    QCheckBox* ch_contours() const { return ch_contours_; }
    // What a write that finds no memory may free (nothing unless set).
    void set_room(save_room::Room room) { room_ = std::move(room); }

private:
    void build_options();
    void format_changed();
    void update_panel();
    QString info_text() const;
    // Writes the file in format `f`; what the prompt line says of it.
    QString write_format(SaveFormat f, const std::string& p, const backup::ExpectedTarget& expect,
                         std::vector<std::string>& warnings);
    void store_settings(SaveFormat f, const QString& path) const;

    const Document& doc_;
    Renderer* renderer_ = nullptr;

    std::array<QRadioButton*, 4> format_buttons_{};
    QButtonGroup* format_group_ = nullptr;
    QGroupBox* dxf_group_ = nullptr;
    QComboBox* version_box_ = nullptr;
    QLabel* hint_ = nullptr;
    QGroupBox* image_group_ = nullptr;
    QFormLayout* image_form_ = nullptr;
    QCheckBox* mono_ = nullptr;
    QCheckBox* transparent_ = nullptr;
    QComboBox* dpi_box_ = nullptr;
    QWidget* dpi_row_ = nullptr;
    QCheckBox* ch_contours_ = nullptr;
    QLabel* info_ = nullptr;

    std::optional<SaveFormat> saved_format_;
    std::optional<std::string> saved_version_;
    std::optional<QString> result_info_;
    std::vector<std::string> warnings_;
    save_room::Room room_;
};

}  // namespace vm::dialogs
