// Line-oriented plumbing shared by the machine-program readers (G-code,
// LCC): the file's bytes as lines, and the decimal numbers of their words
// (short ones also read by the PDF content lexer).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/read_progress.h"

namespace vm::readers {

// The lines of a Latin-1 text (one character per byte). Every line break
// ends a line: LF, CR, CR LF, VT, FF, the separators 0x1C–0x1E and NEL
// (0x85).
std::vector<std::string_view> text_lines(std::string_view text);
// The same lines handed to `fn` one at a time until it answers false (a
// file of millions of lines is not listed first). Every 4 096 lines the
// position goes to the read's progress (which may stop the read there).
template <class Fn>
void for_each_line(std::string_view text, Fn&& fn);

// A line-break character of text_lines.
inline bool is_line_break(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E || c == 0x85;
}

template <class Fn>
void for_each_line(std::string_view text, Fn&& fn) {
    std::size_t start = 0;
    unsigned lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_line_break(text[i])) continue;
        if ((++lines & 4095u) == 0) read_progress::at(i);
        if (!fn(text.substr(start, i - start))) return;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) fn(text.substr(start));
}

// Whether bytes are no text a machine program could be: a NUL byte, or
// more than one in a hundred control characters other than the blanks,
// line breaks, the tape reader's codes (XON/XOFF, DC2/DC4) and the end mark
// of old files (Ctrl+Z). A picture, an archive or random bytes; their stray
// letters and digits must not pass for moves.
bool looks_binary(std::string_view bytes);

// Blanks and line-break characters off both ends.
std::string_view trimmed(std::string_view s);

// A decimal number as written ("-12", "3.", ".5", "+1.25"): its value, or
// infinity when it is beyond a double (0 when too small for one). No value
// for anything else, including a text that is not a whole number.
std::optional<double> decimal_value(std::string_view s);

// Unsigned digits with at most one decimal point ("12", "3.", ".5"), at
// most 15 digits in all: their value, to the last bit what from_chars gives
// (the digits as a whole number divided by a power of ten, both exact in a
// double, the division correctly rounded), and much faster. No value for
// anything longer or other, which a general parser then reads.
std::optional<double> short_decimal(std::string_view s);
// The value short_decimal gives for `whole`, the digits read as an integer
// (at most 15 of them), with `decimals` of them after the point.
double short_decimal_value(std::uint64_t whole, int decimals);

// 10^-k for k = 0 … 15 (as std::pow gives them): the step of a number
// written with k decimals.
const std::array<double, 16>& tenths();

}  // namespace vm::readers
