// The view settings dialog ("Ustawienia rysowania"): the canvases' dark
// background, line width, antialiasing, the colour of the material fill and
// the command-alias scheme that wins clashing aliases. Every choice of the
// user is applied at once through the callback; Cancel applies the opening
// configuration again. The dialog stores nothing: the main window does
// after OK.
//
//   ViewSettingsDialog d(this, view_, [this](const ViewConfig& c) { apply_view(c); });
//   if (d.exec() == QDialog::Accepted) store_view(d.working());
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/model/colors.h"
#include "engine/command_table.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

namespace vm::widgets {
class ColorCombo;
}

namespace vm::dialogs {

// The view configuration the main window holds and pushes into every canvas.
struct ViewConfig {
    std::string bg_dark;  // #RRGGBB
    double line_px = 0.0;
    bool antialias = true;
    command_table::Scheme cmd_scheme = command_table::Scheme::Pl;
    colors::Color fill_color;  // none = the automatic green

    friend bool operator==(const ViewConfig&, const ViewConfig&) = default;
};

class ViewSettingsDialog : public QDialog {
public:
    using Apply = std::function<void(const ViewConfig&)>;

    struct Preset {
        std::string_view name;
        std::string_view color;
    };
    static const std::array<Preset, 5> BG_PRESETS;
    struct SchemeRow {
        std::string_view label;
        command_table::Scheme scheme;
    };
    static const std::array<SchemeRow, 2> SCHEMES;
    static constexpr std::string_view OWN_COLOR = "Własny kolor…";

    // The configuration of a program whose view was never set.
    static ViewConfig defaults();

    ViewSettingsDialog(QWidget* parent, const ViewConfig& current, Apply apply_cb);

    // What the callback last received (the opening configuration until a change).
    const ViewConfig& working() const { return working_; }
    const ViewConfig& opening() const { return opening_; }

    // Cancel, Escape and closing the window: the opening configuration is
    // applied again.
    void reject() override;

private:
    void show_config(const ViewConfig& c);
    void select_bg(const QString& color);
    void bg_chosen(int index);
    void changed();
    void reset();

    ViewConfig opening_;
    ViewConfig working_;
    Apply apply_;

    QComboBox* bg_ = nullptr;
    QDoubleSpinBox* line_ = nullptr;
    QCheckBox* antialias_ = nullptr;
    widgets::ColorCombo* fill_ = nullptr;
    QComboBox* scheme_ = nullptr;
};

}  // namespace vm::dialogs
