// The text form of DXF tags for the writer: group code lines, numbers in
// their shortest round-trip form without the C locale, strings encoded for
// the file's version and code page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fileio/dxf/tags.h"

namespace vm::dxf {

// Writes the shortest decimal text of v that reads back to the same double
// into p (at least 32 bytes) and returns its end. Plain decimals ("12.5",
// "0.001", "3.0": whole values keep ".0") between 1e-10 and 1e16 in
// magnitude, the exponent form ("1.5e-12") outside; -0.0 is written as
// "0.0". v must be finite.
char* format_real(char* p, double v);

// UTF-8 to the bytes of a DXF string: UTF-8 itself (AC1021 and later) or a
// single-byte code page with "\U+XXXX" for every character the page lacks
// (a surrogate pair for characters beyond U+FFFF). In both, a backslash
// that would start an escape ("\U+", "\M+") becomes "\U+005C" so that it
// reads back as itself, and control characters other than tab, which
// would break the line structure, are written in the caret notation of
// DXF ("^J" for a line feed).
class StringEncoder {
public:
    StringEncoder(bool utf8, int codepage);
    ~StringEncoder();
    StringEncoder(StringEncoder&&) noexcept;
    // Whether s can be written as it is.
    bool plain(std::string_view s) const;
    void encode(std::string_view s, std::string& out) const;
    std::string encode(std::string_view s) const {
        std::string out;
        encode(s, out);
        return out;
    }

private:
    bool utf8_;
    struct Table;
    const Table* table_ = nullptr;  // single-byte code page, null for UTF-8 or one without a table
};

class TagWriter {
public:
    TagWriter(bool utf8, int codepage, bool crlf);

    void code(int c);
    // A string value (UTF-8), encoded.
    void str(int c, std::string_view s);
    // A value known to need no encoding (keywords, ASCII names).
    void raw(int c, std::string_view s);
    // Throws DxfError for a value that is not finite.
    void real(int c, double v);
    void integer(int c, std::int64_t v);
    void handle(int c, std::uint64_t h);
    void point(int c, Vec3 p);  // c, c + 10, c + 20
    void point2(int c, Vec2 p); // c, c + 10
    void point2(int c, double x, double y);
    // A tag of a read document or an XDATA list, by its group code's type.
    void tag(const Tag& t);

    std::string& bytes() { return buf_; }
    std::size_t size() const { return buf_.size(); }
    void append(std::string_view s) { buf_.append(s); }
    const StringEncoder& encoder() const { return enc_; }
    // Names the record being written in the error for a bad number.
    void set_context(std::string_view what) { context_ = what; }

private:
    std::string buf_;
    StringEncoder enc_;
    std::string scratch_;
    std::string_view eol_;
    std::string_view context_;
    char* line_code(char* p, int c) const;
    char* line_end(char* p) const {
        for (char ch : eol_) *p++ = ch;
        return p;
    }
};

}  // namespace vm::dxf
