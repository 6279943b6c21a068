// Text encodings of DXF files.
//
// Before AC1021 (R2007) strings are in the drawing's code page ($DWGCODEPAGE,
// ANSI_1252 when missing); from AC1021 on they are UTF-8. In every version a
// string may carry "\U+XXXX" (a Unicode character) and "\M+NXXXX" (a
// double-byte character of an East Asian code page N) escapes. The decoder
// turns all of that into UTF-8.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "fileio/dxf/arena.h"

namespace vm::dxf {

// Windows code page number of a $DWGCODEPAGE value ("ANSI_1250" -> 1250,
// "DOS852" -> 852, "BIG5" -> 950, "ISO8859-2" -> 28592, "MACINTOSH" ->
// 10000); 0 when the name is not known.
int codepage_number(std::string_view dwgcodepage);

// The $DWGCODEPAGE name of a code page number ("ANSI_1250"); empty when
// the number is not one DXF names.
std::string codepage_name(int codepage);

class Decoder {
public:
    // utf8: strings are UTF-8 (AC1021 and later); codepage: the drawing's
    // code page, used for the strings of older files and for bytes of a
    // UTF-8 file that are not valid UTF-8 (files written by faulty tools).
    Decoder(bool utf8, int codepage);

    bool utf8() const { return utf8_; }
    int codepage() const { return codepage_; }

    // Whether decode() would change s.
    bool needs(std::string_view s) const;
    // s decoded to UTF-8 with its escapes resolved; s itself when nothing
    // changes, otherwise a copy in the arena.
    std::string_view decode(std::string_view s, Arena& arena) const;
    std::string decode(std::string_view s) const;

private:
    bool utf8_;
    int codepage_;
    const std::array<char32_t, 128>* table_;  // single-byte code pages
    bool dbcs_;

    void decode_into(std::string_view s, std::string& out) const;
};

// Appends the UTF-8 form of a code point (U+FFFD for one that is not valid).
void append_utf8(std::string& out, char32_t cp);

// Length of the valid UTF-8 sequence at s[i], with its code point in cp;
// 0 when the bytes there are not one.
std::size_t utf8_char(std::string_view s, std::size_t i, char32_t& cp);

}  // namespace vm::dxf
