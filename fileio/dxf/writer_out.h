// The text form of DXF tags for the writer: group code lines, numbers in
// their shortest round-trip form without the C locale, strings encoded for
// the file's version and code page.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Bytes in a chain of blocks: appending never moves what is written (a
// growing string would copy a 70 MB drawing several times over), the large
// blocks come from huge pages where the platform has them, and the end can
// be cut back to any earlier size.
class ByteChain {
public:
    ByteChain() = default;
    ByteChain(ByteChain&&) noexcept;
    ByteChain& operator=(ByteChain&&) noexcept;
    ~ByteChain();

    std::size_t size() const { return blocks_.empty() ? 0 : blocks_.back().base + blocks_.back().used; }
    void append(const char* p, std::size_t n) {
        if (!blocks_.empty() && blocks_.back().cap - blocks_.back().used >= n) {
            Block& b = blocks_.back();
            std::memcpy(b.data + b.used, p, n);
            b.used += n;
            return;
        }
        append_slow(p, n);
    }
    // Room for at least n bytes at the end; commit() says how many were used.
    char* room(std::size_t n) {
        if (blocks_.empty() || blocks_.back().cap - blocks_.back().used < n) grow(n);
        return blocks_.back().data + blocks_.back().used;
    }
    void commit(char* end) { blocks_.back().used = static_cast<std::size_t>(end - blocks_.back().data); }
    void truncate(std::size_t n);
    // The bytes [from, to) in pieces, in order.
    void pieces(std::size_t from, std::size_t to, const std::function<void(std::string_view)>& f) const;
    std::string str() const;

private:
    struct Block {
        char* data = nullptr;
        std::size_t cap = 0;
        std::size_t used = 0;
        std::size_t base = 0;  // bytes in the blocks before this one
    };
    std::vector<Block> blocks_;
    void grow(std::size_t n);
    void append_slow(const char* p, std::size_t n);
    void release() noexcept;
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

    std::size_t size() const { return buf_.size(); }
    void truncate(std::size_t n) { buf_.truncate(n); }
    void append(std::string_view s) { buf_.append(s.data(), s.size()); }
    const ByteChain& chain() const { return buf_; }
    std::string str() const { return buf_.str(); }
    const StringEncoder& encoder() const { return enc_; }
    // Names the record being written in the error for a bad number.
    void set_context(std::string_view what) { context_ = what; }

private:
    ByteChain buf_;
    StringEncoder enc_;
    std::string scratch_;
    std::string_view eol_;
    std::string_view context_;
    char* line_code(char* p, int c) const;
    void line(int c, std::string_view s);
    char* line_end(char* p) const {
        for (char ch : eol_) *p++ = ch;
        return p;
    }
};

}  // namespace vm::dxf
