// The font of a text style: the TrueType extended font data a STYLE carries
// (family name, bold, italic), which the program uses to pick a font.
#pragma once

#include <optional>
#include <string_view>

#include "fileio/dxf/document.h"

namespace vm::dxf {

struct FontData {
    std::string_view family;  // non-empty
    bool bold = false;
    bool italic = false;
};

// The font data of a style; nothing when the style is missing or carries no
// family name.
std::optional<FontData> font_data(const TextStyle& style);
// The same by style name (any case); nothing when the document lacks it.
std::optional<FontData> font_data(const Document& doc, std::string_view style);

}  // namespace vm::dxf
