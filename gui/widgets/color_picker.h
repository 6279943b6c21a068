// Choosing a colour the way CAD programs offer it: by layer, the basic
// colours, an ACI number typed in ("Inny…"), or any RGB colour from the full
// colour dialog ("Więcej kolorów…"), which comes back as a plain ACI number
// when the palette holds exactly that colour. A combo of several differing
// objects shows "*różne*" (MIXED). Signals go out only on a choice by the
// user; showing a value from code sends nothing.
#pragma once

#include <QComboBox>
#include <QIcon>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "core/model/colors.h"
#include "gui/widgets/picture_combo.h"

namespace vm::widgets {

inline constexpr std::array<int, 9> BASIC{7, 1, 2, 3, 4, 5, 6, 8, 9};
inline constexpr std::string_view MORE_TEXT = "Więcej kolorów…";

// "DuWarstwy" for unset or any negative value, else the model's colour label.
QString aci_label(const colors::Color& aci);
// A list text: "Czerwony  (1)", "Kolor 30", "RGB #C87828".
QString item_text(std::int64_t c);
// A 14 × 14 picture of a colour value; by layer shows `layer_aci` inside.
QIcon swatch(const colors::Color& aci, int layer_aci = 7);

// The colour the dialog starts at: the RGB of an ACI 1–255 or a true colour,
// else white.
colors::Rgb rgb_start(const colors::Color& current);
// The first ACI 1–255 but 7 whose palette colour is exactly `rgb`, else the
// true colour of it: a file stays plain ACI where it can.
std::int64_t color_of_rgb(colors::Rgb rgb);
// The start value of the ACI dialog: `current` when it is 1–255, else 1.
int aci_start(const colors::Color& current);

// The full colour dialog; nothing when cancelled.
std::optional<std::int64_t> pick_rgb(QWidget* parent, const colors::Color& current, const QString& title = "Kolor");
// The ACI number dialog (1–255); nothing when cancelled.
std::optional<int> pick_aci(QWidget* parent, const colors::Color& current, const QString& title = "Kolor ACI");

class ColorCombo : public PictureCombo {
    Q_OBJECT
public:
    static constexpr int BYLAYER = -1;
    static constexpr int MIXED = -2;
    static constexpr int MORE = -3;
    static constexpr int OTHER_ACI = 0;

    explicit ColorCombo(QWidget* parent = nullptr, bool allow_mixed = false, bool allow_bylayer = true,
                        const QString& bylayer_text = "DuWarstwy");

    // Shows a value without a signal; MIXED shows "*różne*" where allowed.
    void set_aci(const colors::Color& value);
    // Unset for by layer, MIXED while "*różne*" is shown, else the colour.
    colors::Color aci() const { return held_; }

signals:
    void aci_chosen(vm::colors::Color value);

private:
    void build(std::optional<std::int64_t> extra);
    void activated_at(int index);

    bool allow_mixed_, allow_bylayer_;
    QString bylayer_text_;
    colors::Color held_ = 7;
};

namespace testing {
// Stands in for the two dialogs (the start value in, the answer or nothing
// out); empty functions restore the dialogs. Never set outside tests.
void set_dialogs(std::function<std::optional<std::int64_t>(colors::Rgb start)> rgb,
                 std::function<std::optional<int>(int start)> aci);
}  // namespace testing

}  // namespace vm::widgets
