/*
 * Reads the font family, bold and italic of a text style, giving nothing for an unknown style,
 * absent font data or a blank family.
 */
#include "fileio/dxf/fontdata.h"

namespace vm::dxf {

std::optional<FontData> font_data(const TextStyle& s) {
    if (!s.has_font_data) return std::nullopt;
    std::string_view fam = s.family;
    while (!fam.empty() && (fam.back() == ' ' || fam.back() == '\t')) fam.remove_suffix(1);
    while (!fam.empty() && (fam.front() == ' ' || fam.front() == '\t')) fam.remove_prefix(1);
    // A family of only spaces and tabs has been trimmed to empty here.
    if (fam.empty()) return std::nullopt;
    return FontData{fam, s.bold, s.italic};
}

std::optional<FontData> font_data(const Document& doc, std::string_view style) {
    const TextStyle* s = doc.style(style);
    if (!s) return std::nullopt;
    return font_data(*s);
}

}  // namespace vm::dxf
