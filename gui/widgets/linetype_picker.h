// Choosing a linetype: by layer or one of the program's four linetypes,
// each shown with a picture of its dash pattern; "*różne*" for several
// differing objects. Signals go out only on a choice by the user.
#pragma once

#include <QComboBox>
#include <QIcon>

#include <optional>
#include <string>
#include <string_view>

#include "gui/widgets/picture_combo.h"

namespace vm::widgets {

// A w × h picture of a linetype (unset: by layer, drawn continuous in the
// hint colour).
QIcon lt_icon(const std::optional<std::string>& name, int w = 44, int h = 14);

class LinetypeCombo : public PictureCombo {
    Q_OBJECT
public:
    static constexpr std::string_view MIXED = "*mixed*";

    explicit LinetypeCombo(QWidget* parent = nullptr, bool allow_mixed = false, bool allow_bylayer = true);

    // Shows a linetype without a signal: MIXED, unset (by layer) or any name
    // from a file, mapped onto the four linetypes.
    void set_lt(const std::optional<std::string>& name);
    // The shown key; unset for by layer; MIXED while "*różne*" is shown.
    std::optional<std::string> value() const;

signals:
    void lt_chosen(std::optional<std::string> value);
};

}  // namespace vm::widgets
