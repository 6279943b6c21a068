// Line-oriented plumbing shared by the machine-program readers (G-code,
// LCC): the file's bytes as lines, and the decimal numbers of their words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm::readers {

// The lines of a Latin-1 text (one character per byte). Every line break
// ends a line: LF, CR, CR LF, VT, FF, the separators 0x1C–0x1E and NEL
// (0x85).
std::vector<std::string_view> text_lines(std::string_view text);

// Blanks and line-break characters off both ends.
std::string_view trimmed(std::string_view s);

// A decimal number as written ("-12", "3.", ".5", "+1.25"): its value, or
// infinity when it is beyond a double (0 when too small for one). No value
// for anything else, including a text that is not a whole number.
std::optional<double> decimal_value(std::string_view s);

}  // namespace vm::readers
