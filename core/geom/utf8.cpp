#include "core/geom/utf8.h"

namespace vm::utf8 {

namespace {
// Bytes of the sequence that starts with lead byte c (1 for malformed leads).
std::size_t seq_len(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

std::size_t advance(std::string_view s, std::size_t i) {
    const std::size_t n = seq_len(static_cast<unsigned char>(s[i]));
    std::size_t j = i + 1;
    // Only continuation bytes belong to the sequence.
    while (j < s.size() && j < i + n && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
    return j;
}
}  // namespace

std::size_t length(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); i = advance(s, i)) ++count;
    return count;
}

std::string_view prefix(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k) i = advance(s, i);
    return s.substr(0, i);
}

std::string_view head_bytes(std::string_view s, std::size_t bytes) {
    if (s.size() <= bytes) return s;
    std::size_t n = bytes;
    // Continuation bytes are 10xxxxxx.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

void drop_last(std::string& s) {
    std::size_t i = s.size();
    while (i > 0) {
        --i;
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) break;  // the lead byte of the last code point
    }
    s.erase(i);
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t nl = text.find('\n', start);
        out.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) return out;
        start = nl + 1;
    }
}

char32_t decode(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = seq_len(b);
    const std::size_t end = advance(s, i);
    if (n == 1 || end - i != n) {
        ++i;
        return b < 0x80 ? char32_t(b) : char32_t(0xFFFD);
    }
    char32_t cp = b & (n == 2 ? 0x1Fu : n == 3 ? 0x0Fu : 0x07u);
    for (std::size_t k = i + 1; k < end; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3Fu);
    i = end;
    return cp;
}

bool is_valid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t from = i;
        const char32_t cp = decode(s, i);
        const std::size_t n = i - from;
        const std::size_t shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        // A malformed byte decodes as U+FFFD of one byte: shorter than its form.
        if (n != shortest || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    }
    return true;
}

std::string printable(std::string_view s) {
    bool plain = true;
    for (char c : s) plain = plain && c >= 0x20 && c < 0x7F;
    if (plain) return std::string(s);
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t from = i;
        const char32_t cp = decode(s, i);
        const std::size_t n = i - from;
        const std::size_t shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        const bool ok = n == shortest && cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0) &&
                        !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF &&
                        (cp != 0xFFFD || s.substr(from, n) == replacement);
        if (ok) out.append(s, from, n);
        else out += replacement;
    }
    return out;
}

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {
char32_t lower_cp(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
    if (cp < 0xC0) return cp;
    if (cp <= 0xDE) return cp == 0xD7 ? cp : cp + 0x20;                    // Latin-1 capitals, not the sign ×
    if (cp >= 0x100 && cp <= 0x137) return cp == 0x130 ? U'i' : (cp | 1);  // pairs, capital first
    if (cp >= 0x139 && cp <= 0x148) return cp % 2 == 1 ? cp + 1 : cp;      // Ĺ … Ň (Ł, Ń)
    if (cp >= 0x14A && cp <= 0x177) return cp | 1;                         // Ŋ … Ŷ (Ś)
    if (cp == 0x178) return 0xFF;                                          // Ÿ
    if (cp >= 0x179 && cp <= 0x17E) return cp % 2 == 1 ? cp + 1 : cp;      // Ź, Ż, Ž
    if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) return cp + 0x20;       // Greek
    if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;                      // Cyrillic Ѐ … Џ
    if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;                      // Cyrillic А … Я
    return cp;
}
}  // namespace

std::string lower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) append(out, lower_cp(decode(s, i)));
    return out;
}

}  // namespace vm::utf8
