/*
 * Decodes strings in two stages: needs() scans for an escape or a high byte, and a string with
 * neither is handed back unchanged; otherwise decode_into() builds the UTF-8 text. Bytes of
 * single-byte code pages go through a 128-entry table, while double-byte runs and \M+ escapes go
 * through platform_decode(), which wraps the Windows or the iconv converter. The tables are shared
 * by all threads under a mutex and stay until the process ends. The iconv converters and the
 * scratch string of the arena overload belong to one thread each, so they need no lock.
 */
#include "fileio/dxf/codepage.h"

#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace vm::dxf {
namespace {

struct Named {
    const char* name;
    int cp;
};

// $DWGCODEPAGE names of the code pages DXF files use.
constexpr Named NAMES[] = {
    {"ANSI_874", 874},   {"ANSI_932", 932},   {"ANSI_936", 936},   {"ANSI_949", 949},   {"ANSI_950", 950},
    {"ANSI_1250", 1250}, {"ANSI_1251", 1251}, {"ANSI_1252", 1252}, {"ANSI_1253", 1253}, {"ANSI_1254", 1254},
    {"ANSI_1255", 1255}, {"ANSI_1256", 1256}, {"ANSI_1257", 1257}, {"ANSI_1258", 1258}, {"ANSI_1361", 1361},
    {"DOS437", 437},     {"DOS850", 850},     {"DOS852", 852},     {"DOS855", 855},     {"DOS857", 857},
    {"DOS860", 860},     {"DOS861", 861},     {"DOS863", 863},     {"DOS864", 864},     {"DOS865", 865},
    {"DOS866", 866},     {"DOS869", 869},     {"DOS932", 932},     {"MACINTOSH", 10000}, {"BIG5", 950},
    {"GB2312", 936},     {"KSC5601", 949},    {"JOHAB", 1361},     {"ISO8859-1", 28591}, {"ISO8859-2", 28592},
    {"ISO8859-3", 28593}, {"ISO8859-4", 28594}, {"ISO8859-5", 28595}, {"ISO8859-6", 28596},
    {"ISO8859-7", 28597}, {"ISO8859-8", 28598}, {"ISO8859-9", 28599}, {"UTF8", 65001}, {"UTF-8", 65001},
};

// A character of these pages can take two bytes, so a 128-entry table cannot hold them and table_
// stays null for them.
bool is_dbcs(int cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1361; }

// Code page of the N in "\M+N": the East Asian pages in their DXF order.
int mbcs_page(char n) {
    switch (n) {
    case '1': return 932;
    case '2': return 950;
    case '3': return 949;
    case '4': return 1361;
    case '5': return 936;
    default: return 0;
    }
}

// Decodes legacy bytes with the platform's converter; one code point per
// character, U+FFFD for bytes the code page does not define.
std::u32string platform_decode(int cp, std::string_view bytes) {
    std::u32string out;
#ifdef _WIN32
    int n = MultiByteToWideChar(static_cast<UINT>(cp), 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    // Zero means the call failed, which includes empty input; the whole input then becomes a
    // single U+FFFD.
    if (n <= 0) return U"\uFFFD";
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(static_cast<UINT>(cp), 0, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
    for (std::size_t i = 0; i < w.size(); ++i) {
        char32_t c = w[i];
        // wchar_t is UTF-16 on Windows, so a character above U+FFFF arrives as two units: D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(w[++i]) - 0xDC00);
        }
        out.push_back(c);
    }
#else
    std::string name;
    // The ISO pages are numbered from 28591, so 28592 - 28590 = 2 gives "ISO-8859-2".
    if (cp >= 28591 && cp <= 28599) name = "ISO-8859-" + std::to_string(cp - 28590);
    else if (cp == 10000) name = "MACINTOSH";
    else if (cp == 1361) name = "JOHAB";
    else name = "CP" + std::to_string(cp);
    // One converter per code page and thread, reset before each use:
    // opening one costs far more than a short conversion.
    struct Converters {
        std::map<int, iconv_t> open;
        ~Converters() {
            for (auto& [k, cd] : open)
                if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    thread_local Converters converters;
    auto found = converters.open.find(cp);
    // A failed open is stored as well, so a page iconv does not know is tried once per thread and
    // answers U+FFFD from then on.
    if (found == converters.open.end())
        found = converters.open.emplace(cp, iconv_open("UTF-32LE", name.c_str())).first;
    iconv_t cd = found->second;
    if (cd == reinterpret_cast<iconv_t>(-1)) return U"\uFFFD";
    // Returns the converter to its initial state, since an earlier conversion may have stopped in
    // the middle of a sequence.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in(bytes);
    char* inp = in.data();
    std::size_t inleft = in.size();
    // Room for one code point per input byte, plus four to spare; a marked bad byte also takes
    // one.
    std::u32string buf(in.size() + 4, U'\0');
    char* outp = reinterpret_cast<char*>(buf.data());
    std::size_t outleft = buf.size() * sizeof(char32_t);
    while (inleft > 0) {
        // On an error iconv leaves inp at the start of the sequence it could not convert. Skipping
        // one byte rather than two lets the byte after a bad lead byte be tried as a character of
        // its own.
        if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<std::size_t>(-1)) {
            // An undefined byte: mark it and go on with the next one.
            if (outleft < sizeof(char32_t)) break;
            const char32_t bad = 0xFFFD;
            std::memcpy(outp, &bad, sizeof bad);
            outp += sizeof bad;
            outleft -= sizeof bad;
            ++inp;
            --inleft;
        }
    }
    // outp has moved past the last code point written, so its distance from the start is the
    // length of the result.
    out.assign(buf.data(), (reinterpret_cast<char32_t*>(outp) - buf.data()));
#endif
    return out;
}

using Table = std::array<char32_t, 128>;

// The returned pointer stays valid for the rest of the process: entries are not removed, and each
// table sits behind a unique_ptr, so a growing map does not move it. The lock is held while a
// table is built, so two threads cannot build the same one.
const Table* single_byte_table(int cp) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<Table>> cache;
    std::lock_guard lock(mutex);
    auto& slot = cache[cp];
    if (!slot) {
        slot = std::make_unique<Table>();
        char all[128];
        for (int b = 0; b < 128; ++b) all[b] = static_cast<char>(0x80 + b);
        // One conversion of all upper bytes; byte by byte only when that
        // does not map one byte to one character.
        auto u = platform_decode(cp, std::string_view(all, 128));
        for (int b = 0; b < 128; ++b) {
            // Entry b belongs to byte 0x80 + b, which holds for the joint result only when it has
            // exactly 128 characters. A page the platform cannot convert gives a single U+FFFD
            // here, goes byte by byte and ends as a table full of U+FFFD.
            if (u.size() == 128) {
                (*slot)[static_cast<std::size_t>(b)] = u[static_cast<std::size_t>(b)];
            } else {
                auto one = platform_decode(cp, std::string_view(all + b, 1));
                (*slot)[static_cast<std::size_t>(b)] = one.size() == 1 ? one[0] : 0xFFFD;
            }
        }
    }
    return slot.get();
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of n hexadecimal digits at s, or -1.
long hex_value(std::string_view s, std::size_t at, std::size_t n) {
    // Too few characters and a non-digit both give -1, so callers only test for v >= 0. With the
    // four digits used here the value is at most 0xFFFF.
    if (at + n > s.size()) return -1;
    long v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int d = hex_digit(s[at + i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// Length of the valid UTF-8 sequence at s[i], 0 when it is not one.
std::size_t utf8_len(std::string_view s, std::size_t i, char32_t& cp) {
    // cp is written only on success. E2 82 AC runs as 0x2, then 0x82, then 0x20AC, and returns 3.
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    char32_t v;
    if (c < 0x80) {
        cp = c;
        // C0 and C1 are left out because they could only start overlong forms of ASCII, and F5 and
        // above would exceed U+10FFFF.
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        v = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        v = (v << 6) | (d & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past U+10FFFF: E0 80 AF has well-formed bytes
    // but yields 0x2F, which is below 0x800.
    if ((n == 3 && (v < 0x800 || (v >= 0xD800 && v < 0xE000))) || (n == 4 && (v < 0x10000 || v > 0x10FFFF))) return 0;
    cp = v;
    return n;
}

}  // namespace

int codepage_number(std::string_view name) {
    for (const auto& n : NAMES) {
        std::string_view a(n.name);
        if (a.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < a.size() && same; ++i) {
            char c = name[i];
            // Only the argument is folded to upper case, so the names in NAMES have to be written
            // in upper case to be found.
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            same = c == a[i];
        }
        if (same) return n.cp;
    }
    return 0;
}

std::string codepage_name(int cp) {
    // Several names share a number and the first one wins, so the order of NAMES matters: 932
    // gives "ANSI_932", not "DOS932", and 65001 gives "UTF8".
    for (const auto& n : NAMES)
        if (n.cp == cp) return n.name;
    return {};
}

std::size_t utf8_char(std::string_view s, std::size_t i, char32_t& cp) { return utf8_len(s, i, cp); }

void append_utf8(std::string& out, char32_t cp) {
    // Lone surrogates end up here too, for instance from half a pair of \U+ escapes, and become
    // U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Code page 0 means none was given and falls back to 1252. dbcs_ is computed from codepage_, which
// works because codepage_ is declared before it in the class.
Decoder::Decoder(bool utf8, int codepage)
    : utf8_(utf8), codepage_(codepage ? codepage : 1252), table_(nullptr), dbcs_(is_dbcs(codepage_)) {
    // 65001 is kept as the utf8_ flag instead; codepage_ then only serves bytes that are not valid
    // UTF-8, and needs a legacy page for that.
    if (codepage_ == 65001) {
        utf8_ = true;
        codepage_ = 1252;
    }
    if (!dbcs_) table_ = single_byte_table(codepage_);
}

// Looks only at the shape of an escape, not at its digits: "\U+ZZZZ" answers true although
// decode_into() then copies it literally.
bool Decoder::needs(std::string_view s) const {
    bool high = false;
    bool slash = false;
    for (char c : s) {
        high |= (static_cast<unsigned char>(c) & 0x80) != 0;
        slash |= c == '\\';
    }
    if (slash) {
        for (std::size_t i = s.find('\\'); i != std::string_view::npos; i = s.find('\\', i + 1)) {
            if (i + 2 < s.size() && s[i + 2] == '+' && (s[i + 1] == 'U' || s[i + 1] == 'u' || s[i + 1] == 'M' || s[i + 1] == 'm'))
                return true;
        }
    }
    if (!high) return false;
    if (!utf8_) return true;
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_len(s, i, cp);
        // One invalid sequence is enough, as its bytes have to be converted from the code page.
        if (n == 0) return true;
        i += n;
    }
    return false;
}

void Decoder::decode_into(std::string_view s, std::string& out) const {
    out.clear();
    out.reserve(s.size() + 8);
    // Bytes of a double-byte code page go to the converter in runs, so that
    // lead and trail bytes stay together and the converter is called once
    // per run rather than once per character.
    std::size_t run = std::string_view::npos;
    // Converts the pending bytes [run, end) and marks the run as empty. It has to be called before
    // anything else is appended to out, or the text would come out in the wrong order.
    auto flush = [&](std::size_t end) {
        if (run == std::string_view::npos) return;
        for (char32_t cp : platform_decode(codepage_, s.substr(run, end - run))) append_utf8(out, cp);
        run = std::string_view::npos;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\\' && i + 2 < s.size() && s[i + 2] == '+') flush(i);
        if (c == '\\' && i + 2 < s.size() && s[i + 2] == '+') {
            const char k = s[i + 1];
            if (k == 'U' || k == 'u') {
                // Four digits follow the three characters "\U+", so the escape is 7 long. With bad
                // digits nothing is consumed, and the backslash is handled below as ordinary text.
                const long v = hex_value(s, i + 3, 4);
                if (v >= 0) {
                    char32_t cp = static_cast<char32_t>(v);
                    i += 7;
                    // A surrogate pair written as two escapes.
                    if (cp >= 0xD800 && cp < 0xDC00 && i + 7 <= s.size() && s[i] == '\\' &&
                        (s[i + 1] == 'U' || s[i + 1] == 'u') && s[i + 2] == '+') {
                        // "\U+D83D\U+DE00" becomes U+1F600. If the second escape is not a low
                        // surrogate, it is left for the next round.
                        const long lo = hex_value(s, i + 3, 4);
                        if (lo >= 0xDC00 && lo < 0xE000) {
                            cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<char32_t>(lo - 0xDC00);
                            i += 7;
                        }
                    }
                    append_utf8(out, cp);
                    continue;
                }
            } else if (k == 'M' || k == 'm') {
                // "\M+182A0" is 8 long: page 932, then bytes 82 A0, which give U+3042. An unknown
                // page digit makes v -1, and the text is kept as it stands.
                const int page = i + 3 < s.size() ? mbcs_page(s[i + 3]) : 0;
                const long v = page ? hex_value(s, i + 4, 4) : -1;
                if (v >= 0) {
                    const char bytes[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
                    for (char32_t cp : platform_decode(page, std::string_view(bytes, 2))) append_utf8(out, cp);
                    i += 8;
                    continue;
                }
            }
        }
        const auto u = static_cast<unsigned char>(c);
        if (dbcs_ && !utf8_) {
            // ASCII bytes may be trail bytes here: everything goes to the run.
            if (run == std::string_view::npos) run = i;
            ++i;
            continue;
        }
        if (u < 0x80) {
            flush(i);
            out.push_back(c);
            ++i;
            continue;
        }
        if (utf8_) {
            char32_t cp;
            const std::size_t n = utf8_len(s, i, cp);
            if (n) {
                flush(i);
                out.append(s.substr(i, n));
                i += n;
                continue;
            }
        }
        // Invalid bytes of a UTF-8 string collect in a run that ends at the next ASCII character
        // or valid sequence.
        if (dbcs_) {
            if (run == std::string_view::npos) run = i;
            ++i;
            continue;
        }
        // Reached only with dbcs_ false, which is exactly when the constructor has set table_.
        append_utf8(out, (*table_)[u - 0x80]);
        ++i;
    }
    flush(s.size());
}

std::string Decoder::decode(std::string_view s) const {
    if (!needs(s)) return std::string(s);
    std::string out;
    decode_into(s, out);
    return out;
}

std::string_view Decoder::decode(std::string_view s, Arena& arena) const {
    // The result then points at the caller's bytes, not into the arena, so s must live as long as
    // the result is used.
    if (!needs(s)) return s;
    thread_local std::string scratch;
    decode_into(s, scratch);
    return arena.copy(scratch);
}

}  // namespace vm::dxf
