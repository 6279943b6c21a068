// UTF-8 text counted in Unicode code points ("Ø20" is three characters).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vm::utf8 {

// Number of code points; a malformed byte counts as one character.
std::size_t length(std::string_view s);

// The first n code points.
std::string_view prefix(std::string_view s, std::size_t n);

// The longest start of s of at most `bytes` bytes that cuts no character
// in two: a cut inside a multi-byte sequence moves back to its lead byte.
std::string_view head_bytes(std::string_view s, std::size_t bytes);

// Removes the last code point (the whole of a multi-byte one), as Backspace
// does in a field being typed.
void drop_last(std::string& s);

// The lines of a text, split at line feeds; an empty text is one empty line.
std::vector<std::string_view> lines(std::string_view text);

// The code point that starts at s[i], moving i past it; a malformed
// sequence gives U+FFFD and moves by one byte. i must be below s.size().
char32_t decode(std::string_view s, std::size_t& i);

// Whether the bytes are UTF-8 as JSON and the toolkit take it: every
// sequence complete and in its shortest form, no surrogates, nothing past
// U+10FFFF. Control characters are allowed.
bool is_valid(std::string_view s);

// The text as valid UTF-8 for one line shown to the user: a malformed,
// overlong or surrogate sequence and every control character (NUL, line
// breaks, tabs) become U+FFFD. Raw bytes of a file (a DXF type name) may
// hold anything; a NUL would cut the line where it is shown.
std::string printable(std::string_view s);

// Whether a code point is a letter or a digit of any script (Unicode
// general categories L* and N*).
bool is_alnum(char32_t cp);

// Whether a code point is white space as scripting languages split on it
// (ASCII blanks and controls 0x1C-0x1F, U+0085, U+00A0 and the Unicode spaces).
bool is_space(char32_t cp);

// The code point appended as UTF-8.
void append(std::string& out, char32_t cp);

// Lower case for searching: ASCII, Latin-1, Latin Extended-A (the Polish
// letters among them), basic Greek and Cyrillic; other characters stay.
// Malformed bytes come out as U+FFFD.
std::string lower(std::string_view s);

}  // namespace vm::utf8
