// Tables the tool options bar and its compact mode share, and the number
// reader of its option fields.
#pragma once

#include <QString>

#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace vm::widgets {

// A label or button text of the options bar → its compact form; an empty
// compact form hides the label in compact mode. 47 entries.
const std::map<QString, QString>& SHORT_TEXT();

// The six ways of drawing a rectangle in the compact choice list.
struct RectChoice {
    std::string_view label;
    std::string_view mode;  // "corner", "center", "3p"
    bool square;
};
extern const std::vector<RectChoice> RECT_CHOICES;
// The command text that selects a rectangle mode; empty for another mode.
QString rect_cmd(std::string_view mode);

// The option fields' number: trimmed, commas read as points, an optional
// sign, digits with an optional fraction and exponent; nothing otherwise.
std::optional<double> option_number(const QString& text);

}  // namespace vm::widgets
