#include "fileio/dxf/writer_out.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "core/geom/num.h"
#include "fileio/dxf/bigmem.h"
#include "fileio/dxf/codepage.h"
#include "fileio/dxf/options.h"

namespace vm::dxf {

// ---------------------------------------------------------------- numbers

char* format_real(char* p, double v) {
    if (v == 0.0) {
        std::memcpy(p, "0.0", 3);
        return p + 3;
    }
    const double a = std::fabs(v);
    if (a < 1e15 && v == std::trunc(v)) {
        auto r = std::to_chars(p, p + 24, static_cast<long long>(v));
        *r.ptr++ = '.';
        *r.ptr++ = '0';
        return r.ptr;
    }
    if (a >= 1e-10 && a < 1e16) {
        // Shortest round-trip digits in plain notation.
        auto r = std::to_chars(p, p + 40, v, std::chars_format::fixed);
        // Only whole values from 1e15 on come without a point here.
        if (a >= 1e15 && !std::memchr(p, '.', static_cast<std::size_t>(r.ptr - p))) {
            *r.ptr++ = '.';
            *r.ptr++ = '0';
        }
        return r.ptr;
    }
    return std::to_chars(p, p + 40, v, std::chars_format::scientific).ptr;
}

// ---------------------------------------------------------------- strings

namespace {

bool is_dbcs(int cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1361; }

void append_escape(std::string& out, char32_t cp) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    auto one = [&out](char32_t u) {
        out += "\\U+";
        out.push_back(HEX[(u >> 12) & 15]);
        out.push_back(HEX[(u >> 8) & 15]);
        out.push_back(HEX[(u >> 4) & 15]);
        out.push_back(HEX[u & 15]);
    };
    if (cp >= 0x10000) {
        const char32_t v = cp - 0x10000;
        one(0xD800 + (v >> 10));
        one(0xDC00 + (v & 0x3FF));
    } else {
        one(cp);
    }
}

bool starts_escape(std::string_view s, std::size_t i) {
    if (i + 2 >= s.size() || s[i + 2] != '+') return false;
    const char k = s[i + 1];
    return k == 'U' || k == 'u' || k == 'M' || k == 'm';
}

}  // namespace

struct StringEncoder::Table {
    std::unordered_map<char32_t, char> bytes;  // the upper half of the page
};

StringEncoder::StringEncoder(bool utf8, int codepage) : utf8_(utf8 || codepage == 65001) {
    if (utf8_ || is_dbcs(codepage)) return;
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<Table>> cache;
    std::lock_guard lock(mutex);
    auto& slot = cache[codepage];
    if (!slot) {
        slot = std::make_unique<Table>();
        // The page's characters through the reading side's decoder, so that
        // both directions agree byte for byte.
        const Decoder dec(false, codepage);
        for (int b = 0x80; b < 0x100; ++b) {
            const std::string u = dec.decode(std::string(1, static_cast<char>(b)));
            char32_t cp = 0;
            if (utf8_char(u, 0, cp) == u.size() && cp != 0xFFFD) slot->bytes.emplace(cp, static_cast<char>(b));
        }
    }
    table_ = slot.get();
}

StringEncoder::~StringEncoder() = default;
StringEncoder::StringEncoder(StringEncoder&&) noexcept = default;

bool StringEncoder::plain(std::string_view s) const {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x80 || c == '\\') {
            if (c == '\t') continue;
            if (c == '\\') continue;  // checked below
            if (u >= 0x80 && utf8_) continue;  // checked below
            return false;
        }
    }
    for (std::size_t i = s.find('\\'); i != std::string_view::npos; i = s.find('\\', i + 1))
        if (starts_escape(s, i)) return false;
    if (utf8_) {
        char32_t cp;
        for (std::size_t i = 0; i < s.size();) {
            const std::size_t n = utf8_char(s, i, cp);
            if (n == 0) return false;
            i += n;
        }
    }
    return true;
}

void StringEncoder::encode(std::string_view s, std::string& out) const {
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            if (u < 0x20 && c != '\t') {
                out.push_back('^');
                out.push_back(static_cast<char>(u + 64));
            } else if (c == '\\' && starts_escape(s, i)) {
                out += "\\U+005C";
            } else {
                out.push_back(c);
            }
            ++i;
            continue;
        }
        char32_t cp = 0xFFFD;
        std::size_t n = utf8_char(s, i, cp);
        if (n == 0) {
            cp = 0xFFFD;  // a byte that is not UTF-8
            n = 1;
        }
        if (utf8_) {
            if (cp == 0xFFFD && n == 1) append_utf8(out, cp);
            else out.append(s.substr(i, n));
        } else if (table_) {
            auto it = table_->bytes.find(cp);
            if (it != table_->bytes.end()) out.push_back(it->second);
            else append_escape(out, cp);
        } else {
            append_escape(out, cp);
        }
        i += n;
    }
}

// ---------------------------------------------------------------- chain

ByteChain::ByteChain(ByteChain&& o) noexcept : blocks_(std::move(o.blocks_)) { o.blocks_.clear(); }

ByteChain& ByteChain::operator=(ByteChain&& o) noexcept {
    if (this != &o) {
        release();
        blocks_ = std::move(o.blocks_);
        o.blocks_.clear();
    }
    return *this;
}

ByteChain::~ByteChain() { release(); }

void ByteChain::release() noexcept {
    for (auto& b : blocks_) big_free(b.data, b.cap);
    blocks_.clear();
}

void ByteChain::grow(std::size_t n) {
    // Blocks double from 1 KiB to 8 MiB: a drawing has a writer per block
    // (one per dimension) and for every XDATA group, most of them small.
    std::size_t cap = blocks_.empty() ? (1u << 10) : std::min<std::size_t>(blocks_.back().cap * 2, 8u << 20);
    cap = std::max(cap, n);
    Block b;
    b.data = static_cast<char*>(big_alloc(cap));
    b.cap = cap;
    b.base = size();
    blocks_.push_back(b);
}

void ByteChain::append_slow(const char* p, std::size_t n) {
    while (n > 0) {
        if (blocks_.empty() || blocks_.back().used == blocks_.back().cap) grow(1);
        Block& b = blocks_.back();
        const std::size_t k = std::min(n, b.cap - b.used);
        std::memcpy(b.data + b.used, p, k);
        b.used += k;
        p += k;
        n -= k;
    }
}

void ByteChain::truncate(std::size_t n) {
    while (!blocks_.empty() && blocks_.back().base > n) {
        big_free(blocks_.back().data, blocks_.back().cap);
        blocks_.pop_back();
    }
    if (!blocks_.empty() && n < size()) blocks_.back().used = n - blocks_.back().base;
}

void ByteChain::pieces(std::size_t from, std::size_t to, const std::function<void(std::string_view)>& f) const {
    for (const auto& b : blocks_) {
        const std::size_t lo = std::max(from, b.base), hi = std::min(to, b.base + b.used);
        if (lo < hi) f(std::string_view(b.data + (lo - b.base), hi - lo));
    }
}

std::string ByteChain::str() const {
    std::string out;
    out.reserve(size());
    for (const auto& b : blocks_) out.append(b.data, b.used);
    return out;
}

// ---------------------------------------------------------------- tags

TagWriter::TagWriter(bool utf8, int codepage, bool crlf) : enc_(utf8, codepage), eol_(crlf ? "\r\n" : "\n") {}

namespace {
// The group code lines of every code in use, right-aligned to three places
// as DXF writes them, with their line end.
struct CodeLines {
    static constexpr int N = 1072;
    char text[N][8];
    std::uint8_t len[N];
    explicit CodeLines(std::string_view eol) {
        for (int c = 0; c < N; ++c) {
            char* p = text[c];
            if (c < 10) p = std::fill_n(p, 2, ' ');
            else if (c < 100) *p++ = ' ';
            p = std::to_chars(p, text[c] + 8, c).ptr;
            for (char ch : eol) *p++ = ch;
            len[c] = static_cast<std::uint8_t>(p - text[c]);
        }
    }
};
const CodeLines& code_lines(bool crlf) {
    static const CodeLines with_cr("\r\n"), without_cr("\n");
    return crlf ? with_cr : without_cr;
}
}  // namespace

char* TagWriter::line_code(char* p, int c) const {
    if (c >= 0 && c < CodeLines::N) {
        const CodeLines& t = code_lines(eol_.size() == 2);
        std::memcpy(p, t.text[c], 8);
        return p + t.len[c];
    }
    p = std::to_chars(p, p + 12, c).ptr;
    return line_end(p);
}

void TagWriter::code(int c) { buf_.commit(line_code(buf_.room(24), c)); }

void TagWriter::line(int c, std::string_view s) {
    if (s.size() <= 200) {
        char* p = line_code(buf_.room(s.size() + 32), c);
        std::memcpy(p, s.data(), s.size());
        buf_.commit(line_end(p + s.size()));
        return;
    }
    buf_.commit(line_code(buf_.room(24), c));
    buf_.append(s.data(), s.size());
    buf_.append(eol_.data(), eol_.size());
}

void TagWriter::raw(int c, std::string_view s) { line(c, s); }

void TagWriter::str(int c, std::string_view s) {
    if (enc_.plain(s)) {
        line(c, s);
        return;
    }
    scratch_.clear();
    enc_.encode(s, scratch_);
    line(c, scratch_);
}

void TagWriter::real(int c, double v) {
    if (!std::isfinite(v)) {
        throw DxfError("Nieprawidłowa liczba (nieskończoność lub NaN) w obiekcie " + std::string(context_) +
                       " — nie można go zapisać w pliku DXF.");
    }
    char* p = line_code(buf_.room(96), c);
    p = format_real(p, v);
    buf_.commit(line_end(p));
}

void TagWriter::integer(int c, std::int64_t v) {
    char* p = line_code(buf_.room(64), c);
    p = std::to_chars(p, p + 24, v).ptr;
    buf_.commit(line_end(p));
}

void TagWriter::handle(int c, std::uint64_t h) {
    char hb[17];
    raw(c, handle_text(h, hb));
}

void TagWriter::point(int c, Vec3 v) {
    real(c, v.x);
    real(c + 10, v.y);
    real(c + 20, v.z);
}

void TagWriter::point2(int c, Vec2 v) { point2(c, v.x, v.y); }

void TagWriter::point2(int c, double x, double y) {
    real(c, x);
    real(c + 10, y);
}

void TagWriter::tag(const Tag& t) {
    const ValueType vt = t.type();
    switch (vt) {
    case ValueType::Double: {
        double v = t.num.f;
        if (t.data)
            if (auto p = num::parse_double(t.str())) v = *p;
        real(t.code, v);
        return;
    }
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Int64:
    case ValueType::Bool: {
        std::int64_t v = t.num.i;
        if (t.data)
            if (auto p = num::parse_int(t.str())) v = *p;
        integer(t.code, v);
        return;
    }
    case ValueType::Handle:
        if (t.data) {
            const std::uint64_t h = parse_handle(t.str());
            handle(t.code, h);
        } else {
            handle(t.code, static_cast<std::uint64_t>(t.num.i));
        }
        return;
    case ValueType::Binary:
    case ValueType::String: str(t.code, t.str()); return;
    }
}

}  // namespace vm::dxf
