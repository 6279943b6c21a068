// The dimension-style dialog "Styl wymiarowania": the drawing's one
// dimension style and its dimension scale, a live sample drawn in the edited
// style, and the style stored as the default for new drawings. It changes
// nothing in the drawing: the caller reads `style()`, `is_auto()` and
// `scale_k()` after an accepted run and pushes one undoable change.
//
//   DimStyleDialog d(doc, settings, canvas.dark_bg(), this);
//   if (d.exec() == QDialog::Accepted) push(d.style(), d.scale_k(), d.is_auto());
//
// `saved_default` gives new drawings (and files without a style of their own)
// the stored default.
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/model/dimension.h"
#include "core/model/dimstyle.h"
#include "core/model/document.h"
#include "render/renderer.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSettings;

namespace vm::widgets {
class ColorCombo;
}

namespace vm::dialogs {

// The settings key of the stored default style (the one-line JSON text of
// `DimStyle::to_dict`, without the scale).
inline constexpr std::string_view DEFAULT_KEY = "dimstyle_default";
// The item data of the automatic entry of the scale list.
inline constexpr int AUTO = -1;

// The stored default style; nothing, silently, for a missing, empty or
// unreadable text (a readable object is taken field by field).
std::optional<dimstyle::DimStyle> saved_default(const QSettings& settings);
// The k the automatic scale choice gives the drawing: its current dimension
// scale when nothing is visible or the visible drawing is one point.
double auto_scale_for(const Document& doc);

// The sample: a small plate of its own with a hole, its centre marks and
// five dimensions, drawn in the given style at k = 1, centred.
class StylePreview : public QWidget {
public:
    explicit StylePreview(bool dark_bg = true, QWidget* parent = nullptr);

    void set_style(const dimstyle::DimStyle& style);

    const Document& document() const { return doc_; }
    const std::vector<std::shared_ptr<Dimension>>& dimensions() const { return dims_; }
    // The world-to-widget transform of the last paint.
    QTransform transform() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dark_bg_;
    Document doc_;
    Renderer renderer_;
    std::vector<std::shared_ptr<Dimension>> dims_;
    std::shared_ptr<dimstyle::DimStyle> style_;
};

class DimStyleDialog : public QDialog {
public:
    // `settings` receives the default (without one the default button does
    // nothing); `dark_bg` chooses the sample's background.
    explicit DimStyleDialog(const Document& doc, QSettings* settings = nullptr, bool dark_bg = true,
                            QWidget* parent = nullptr);

    static constexpr std::string_view SAVED_TEXT = "Zapamiętano ✓ — nowe rysunki dostaną ten styl";

    // The style of the controls, validated again (`from_dict`), the
    // tolerance height rounded to 2 decimals.
    dimstyle::DimStyle style() const;
    bool is_auto() const;
    // The automatic k of the opening, or 1 / the chosen ISO scale.
    double scale_k() const;
    // Shows a style; `scale` is a k, nothing for the automatic entry.
    void load(const dimstyle::DimStyle& style, std::optional<double> scale);
    void save_default();

    StylePreview& preview() const { return *preview_; }
    QLabel& result_label() const { return *result_; }
    QLabel& sample_label() const { return *sample_; }

private:
    void build(bool dark_bg);
    void connect_changes();
    void live_update();

    const Document& doc_;
    QSettings* settings_;
    double auto_k_ = 1.0;

    QComboBox* scale_ = nullptr;
    std::array<QDoubleSpinBox*, 5> sizes_{};  // in the order of the size rows
    QLabel* result_ = nullptr;
    QComboBox* arrow_kind_ = nullptr;
    QComboBox* text_pos_ = nullptr;
    QDoubleSpinBox* tol_h_ = nullptr;
    QComboBox* decimals_ = nullptr;
    QComboBox* comma_ = nullptr;
    QCheckBox* keep_zeros_ = nullptr;
    QCheckBox* unit_ = nullptr;
    QLabel* sample_ = nullptr;
    std::array<widgets::ColorCombo*, 4> colors_{};  // in the order of DimStyle::COLOR_FIELDS
    StylePreview* preview_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace vm::dialogs
