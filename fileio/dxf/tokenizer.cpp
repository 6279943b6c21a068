#include "fileio/dxf/tokenizer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "core/geom/num.h"

namespace vm::dxf {

const char* const NOT_DXF_MESSAGE = "Plik nie jest prawidłowym plikiem DXF.";

bool is_binary_dxf(std::string_view data) { return data.substr(0, 18) == BINARY_SENTINEL.substr(0, 18); }

bool looks_like_dxf(std::string_view head, bool whole) {
    if (is_binary_dxf(head)) return true;
    if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
    std::size_t i = 0;
    while (i < head.size() && (head[i] == '\n' || head[i] == '\r' || head[i] == ' ' || head[i] == '\t')) ++i;
    if (i == head.size()) return !whole;  // blank so far: the rest decides
    // The first line (LF or, in old Mac files, CR ends it) is a group code.
    const std::size_t end = head.find_first_of("\r\n", i);
    std::string_view line = head.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (end == std::string_view::npos && !whole) {
        // A line longer than the head: only blanks and digits may start it.
        for (char c : line)
            if (!(c == ' ' || c == '\t' || c == '-' || (c >= '0' && c <= '9'))) return false;
        return true;
    }
    return num::parse_int(line).has_value();
}

void check_memory(const Limits& limits, std::uint64_t bytes, std::uint64_t tags, std::uint64_t more) {
    // Saturating: counts from a hostile file may be anything.
    const std::uint64_t cap = limits.max_memory_bytes;
    auto times = [](std::uint64_t n, std::uint64_t size) { return n > UINT64_MAX / size ? UINT64_MAX : n * size; };
    std::uint64_t need = bytes;
    for (const std::uint64_t part : {times(tags, sizeof(Tag)), more})
        need = need > UINT64_MAX - part ? UINT64_MAX : need + part;
    if (need > cap)
        throw DxfError("Plik DXF jest zbyt duży: jego wczytanie zajęłoby ponad " +
                       num::int_text(static_cast<long long>(cap >> 20)) + " MB pamięci.");
}

namespace {

static_assert(std::endian::native == std::endian::little, "binary DXF values are read as little-endian");

std::string line_note(std::size_t line, const std::string& what) {
    return "wiersz " + num::int_text(static_cast<long long>(line)) + ": " + what;
}

[[noreturn]] void too_many_tags(std::size_t n) {
    throw DxfError("Plik DXF zawiera zbyt wiele wartości (ponad " + num::int_text(static_cast<long long>(n)) +
                   ").");
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && (is_blank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

const char HEX[] = "0123456789ABCDEF";

// The group code of a comment.
constexpr int COMMENT_CODE = 999;

// ---------------------------------------------------------------- text DXF

class TextTokenizer final : public TagSource {
public:
    TextTokenizer(std::string_view data, const ReadOptions& opt, Audit& audit)
        : begin_(data.data()), end_(data.data() + data.size()), opt_(opt), audit_(audit) {
        p_ = begin_;
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        check_first_line(p_);
    }

    void set_bound(std::size_t n) { bound_ = n; }

    bool fill(TagVector& out, std::size_t want) override {
        if (done_) return false;
        done_ = !run(out, want);
        return !done_;
    }

private:
    // Tags until `want` of them were made and a record may start; false
    // once the data is done.
    bool run(TagVector& out, std::size_t want) {
        TokenizeResult& res = res_;
        const char* p = p_;
        const std::size_t max_tags = opt_.limits.max_tags;
        std::size_t made = 0;
        while (p < end_) {
            const char* start = p;
            // Group code line: blanks, an optional sign, digits, blanks, CR, LF.
            const char* q = p;
            while (is_blank(*q)) ++q;
            bool neg = false;
            if (*q == '-') {
                neg = true;
                ++q;
            }
            int code = 0;
            int digits = 0;
            while (static_cast<unsigned>(*q - '0') < 10u && digits < 7) {
                code = code * 10 + (*q - '0');
                ++q;
                ++digits;
            }
            while (is_blank(*q)) ++q;
            while (*q == '\r') ++q;
            if (digits == 0 || (*q != '\n' && q < end_)) {
                p = bad_code_line(p);
                continue;
            }
            if (q >= end_ || q + 1 >= end_) {
                // A code on the last line has no value.
                problem(p, "brak wartości po ostatnim kodzie grupy");
                p = end_;
                break;
            }
            if (neg) code = -code;
            const char* v = q + 1;
            const char* nl = find_newline(v);
            const char* ve = nl;
            while (ve > v && ve[-1] == '\r') --ve;
            p = nl + 1;
            // Group 999 is a comment, allowed anywhere (before the first
            // section too): no value of the drawing and nothing to repair.
            if (code == COMMENT_CODE) continue;

            if (count_ >= max_tags) too_many_tags(max_tags);
            Tag& t = out.emplace_back();
            ++count_;
            ++made;
            t.code = code;
            res.records += code == 0;
            t.data = v;
            t.size = static_cast<std::uint32_t>(ve - v);
            switch (value_type(code)) {
            case ValueType::Double: {
                auto r = std::from_chars(v, ve, t.num.f);
                if (r.ec != std::errc() || r.ptr != ve || !std::isfinite(t.num.f)) slow_double(t);
                break;
            }
            case ValueType::Int16:
            case ValueType::Int32:
            case ValueType::Int64:
            case ValueType::Bool: {
                const char* s = v;
                bool minus = false;
                if (*s == '-') {
                    minus = true;
                    ++s;
                }
                std::int64_t n = 0;
                const char* ds = s;
                while (s < ve && static_cast<unsigned>(*s - '0') < 10u && s - ds < 18) n = n * 10 + (*s++ - '0');
                if (s != ve || s == ds) slow_int(t);
                else t.num.i = minus ? -n : n;
                break;
            }
            case ValueType::Handle:
                t.num.i = static_cast<std::int64_t>(parse_handle(t.str()));
                break;
            case ValueType::Binary:
                if (t.size > 2 * opt_.limits.max_binary_chunk) {
                    problem(v, "zbyt długi blok danych binarnych (obcięty)");
                    t.size = static_cast<std::uint32_t>(2 * opt_.limits.max_binary_chunk);
                }
                t.num.i = 0;
                break;
            case ValueType::String:
                t.num.i = 0;
                if (code == 0) {
                    if (t.size && (is_blank(v[0]) || is_blank(ve[-1]))) {
                        auto s = trim(t.str());
                        t.data = s.data();
                        t.size = static_cast<std::uint32_t>(s.size());
                    }
                    if (t.size == 3 && std::memcmp(t.data, "EOF", 3) == 0) {
                        res.eof_tag = true;
                        p_ = p;
                        return false;
                    }
                    if (made > want && record_may_start(t)) {
                        // This record is the next batch's first.
                        out.pop_back();
                        --count_;
                        --res.records;
                        p_ = start;
                        return true;
                    }
                }
                if (t.size > opt_.limits.max_string_bytes) {
                    problem(v, "zbyt długi tekst (obcięty)");
                    t.size = static_cast<std::uint32_t>(opt_.limits.max_string_bytes);
                }
                break;
            }
        }
        p_ = p;
        return false;
    }

    const char* begin_;
    const char* end_;
    const ReadOptions& opt_;
    Audit& audit_;

    // The next LF at or after p, or end_. Values are short, so eight bytes
    // are tested at a time; the padding behind the data keeps the reads in
    // bounds.
    const char* find_newline(const char* p) const {
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t highs = 0x8080808080808080ull;
        constexpr std::uint64_t lf = 0x0A0A0A0A0A0A0A0Aull;
        while (p < end_) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            const std::uint64_t x = w ^ lf;
            const std::uint64_t hit = (x - ones) & ~x & highs;
            if (hit) {
                const char* at = p + (std::countr_zero(hit) >> 3);
                return at < end_ ? at : end_;
            }
            p += 8;
        }
        return end_;
    }

    // Problems come in file order, so the line count goes on from the last one.
    const char* counted_to_ = nullptr;
    std::size_t counted_lines_ = 1;
    std::size_t line_of(const char* at) {
        if (!counted_to_ || at < counted_to_) {
            counted_to_ = begin_;
            counted_lines_ = 1;
        }
        for (; counted_to_ < at && counted_to_ < end_; ++counted_to_)
            if (*counted_to_ == '\n') ++counted_lines_;
        return counted_lines_;
    }

    void problem(const char* at, const std::string& what) {
        if (!opt_.recover) throw DxfError("Błąd w pliku DXF (wiersz " + num::int_text(static_cast<long long>(line_of(at))) + "): " + what + ".");
        // Line numbers cost a scan: only the first notes carry them.
        if (audit_.notes.size() < Audit::NOTES_MAX) audit_.repair(line_note(line_of(at), what));
        else ++audit_.repairs;
    }

    // The file must open with a group code, or it is not DXF at all.
    void check_first_line(const char* p) const {
        while (p < end_ && (*p == '\n' || *p == '\r' || is_blank(*p))) ++p;
        if (p >= end_) throw DxfError(NOT_DXF_MESSAGE);
        const char* e = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end_ - p)));
        if (!e) e = end_;
        if (!num::parse_int(trim(std::string_view(p, static_cast<std::size_t>(e - p))))) throw DxfError(NOT_DXF_MESSAGE);
    }

    // A line where a group code belongs but that is not one: an empty line or
    // one too many. Dropping it lets the pairs fall in step again.
    const char* bad_code_line(const char* p) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end_ - p)));
        if (!nl) nl = end_;
        std::string_view line = trim(std::string_view(p, static_cast<std::size_t>(nl - p)));
        if (line.empty()) problem(p, "pusty wiersz w miejscu kodu grupy (pominięty)");
        else problem(p, "nieprawidłowy kod grupy (wiersz pominięty)");
        return nl + 1;
    }

    void slow_double(Tag& t) {
        std::string_view s = trim(t.str());
        if (auto v = num::parse_finite(s)) {
            t.num.f = *v;
            return;
        }
        // A decimal comma, as some localised writers produce.
        std::string fixed(s);
        for (char& c : fixed)
            if (c == ',') c = '.';
        if (auto v = num::parse_finite(fixed)) {
            t.num.f = *v;
            problem(t.data, "przecinek dziesiętny w liczbie");
            return;
        }
        t.num.f = 0.0;
        problem(t.data, "nieprawidłowa liczba (przyjęto 0)");
    }

    void slow_int(Tag& t) {
        std::string_view s = trim(t.str());
        if (auto v = num::parse_int(s)) {
            t.num.i = *v;
            return;
        }
        // Some writers put reals where integers belong: the whole part counts.
        if (auto d = num::parse_finite(s); d && std::fabs(*d) < 9.2e18) {
            t.num.i = static_cast<std::int64_t>(*d);
            return;
        }
        t.num.i = 0;
        problem(t.data, "nieprawidłowa liczba całkowita (przyjęto 0)");
    }
};

// ---------------------------------------------------------------- binary DXF

class BinaryTokenizer final : public TagSource {
public:
    BinaryTokenizer(std::string_view data, const ReadOptions& opt, Audit& audit, Arena& arena)
        : begin_(data.data()), end_(data.data() + data.size()), opt_(opt), audit_(audit), arena_(arena) {
        res_.binary = true;
        p_ = begin_ + BINARY_SENTINEL.size();
        // R12 writes one byte per group code, later versions two: the first
        // code is 0 with the value "SECTION", or a comment (999, which one
        // byte cannot hold) before it, as text files may have.
        wide_ = end_ - p_ >= 2 && (rd<std::uint16_t>(p_) == 0 || rd<std::uint16_t>(p_) == COMMENT_CODE);
    }

    void set_bound(std::size_t n) { bound_ = n; }

    bool fill(TagVector& out, std::size_t want) override {
        if (done_) return false;
        done_ = !run(out, want);
        return !done_;
    }

private:
    bool wide_ = false;

    bool run(TagVector& out, std::size_t want) {
        TokenizeResult& res = res_;
        const char* p = p_;
        if (p > end_) {
            problem(end_, "plik kończy się po nagłówku");
            return false;
        }
        const bool wide = wide_;
        const std::size_t max_tags = opt_.limits.max_tags;
        std::size_t made = 0;
        while (p < end_) {
            const char* start = p;
            int code;
            if (wide) {
                if (end_ - p < 2) return truncated(p, res);
                code = static_cast<std::int16_t>(rd<std::uint16_t>(p));
                p += 2;
            } else {
                code = static_cast<unsigned char>(*p++);
                if (code == 255) {
                    if (end_ - p < 2) return truncated(p, res);
                    code = static_cast<std::int16_t>(rd<std::uint16_t>(p));
                    p += 2;
                }
            }
            // One test per tag for both the limit of tags and, every
            // million tags, the check that the file with its tags so far
            // still fits.
            if (count_ >= next_check_) {
                if (count_ >= max_tags) too_many_tags(max_tags);
                check_memory(opt_.limits, static_cast<std::uint64_t>(end_ - begin_), count_, 0);
                next_check_ = std::min(max_tags, (count_ | 0xFFFFF) + 1);
            }
            res.records += code == 0;
            const ValueType type = value_type(code);
            if (type == ValueType::Double) {
                if (end_ - p < 8) return truncated(p, res);
                double f = rd<double>(p);
                if (!std::isfinite(f)) [[unlikely]] {
                    problem(p, "nieprawidłowa liczba (przyjęto 0)");
                    f = 0.0;
                }
                p += 8;
                Tag& t = out.emplace_back();
                t.code = code;
                t.num.f = f;
            } else if (type == ValueType::String || type == ValueType::Handle) {
                // The padding of NULs behind the data ends the scan.
                const char* z = find_nul(p);
                if (z >= end_) return truncated(p, res);
                if (code == COMMENT_CODE) {  // a comment, as in text DXF
                    p = z + 1;
                    continue;
                }
                const auto len = static_cast<std::size_t>(z - p);
                const auto size = static_cast<std::uint32_t>(std::min(len, opt_.limits.max_string_bytes));
                if (size < len) problem(p, "zbyt długi tekst (obcięty)");
                if (code == 0) {
                    const std::string_view s(p, size);
                    if (s == "EOF") {
                        out.push_back(Tag::text(code, s));
                        ++count_;
                        res.eof_tag = true;
                        p_ = z + 1;
                        return false;
                    }
                    if (made >= want && record_may_start(Tag::text(code, s))) {
                        // This record is the next batch's first.
                        --res.records;
                        p_ = start;
                        return true;
                    }
                }
                Tag& t = out.emplace_back();
                t.code = code;
                t.data = p;
                t.size = size;
                if (type == ValueType::Handle) t.num.i = static_cast<std::int64_t>(parse_handle(t.str()));
                p = z + 1;
            } else {
                Tag t;
                t.code = code;
                switch (type) {
                case ValueType::Int16:
                    if (end_ - p < 2) return truncated(p, res);
                    t.num.i = rd<std::int16_t>(p);
                    p += 2;
                    break;
                case ValueType::Int32:
                    if (end_ - p < 4) return truncated(p, res);
                    t.num.i = rd<std::int32_t>(p);
                    p += 4;
                    break;
                case ValueType::Int64:
                    if (end_ - p < 8) return truncated(p, res);
                    t.num.i = rd<std::int64_t>(p);
                    p += 8;
                    break;
                case ValueType::Bool:
                    if (end_ - p < 1) return truncated(p, res);
                    t.num.i = static_cast<unsigned char>(*p++);
                    break;
                default: {  // ValueType::Binary
                    if (end_ - p < 1) return truncated(p, res);
                    const std::size_t n = static_cast<unsigned char>(*p++);
                    if (static_cast<std::size_t>(end_ - p) < n) return truncated(p, res);
                    const std::size_t keep = std::min(n, opt_.limits.max_binary_chunk);
                    char* hex = arena_.bytes(2 * keep);
                    for (std::size_t i = 0; i < keep; ++i) {
                        const auto b = static_cast<unsigned char>(p[i]);
                        hex[2 * i] = HEX[b >> 4];
                        hex[2 * i + 1] = HEX[b & 15];
                    }
                    t.data = hex;
                    t.size = static_cast<std::uint32_t>(2 * keep);
                    p += n;
                    break;
                }
                }
                out.push_back(t);
            }
            ++count_;
            ++made;
        }
        p_ = p;
        return false;
    }

    // The first NUL at or after p: eight bytes are tested at a time, the
    // padding behind the data keeping the reads in bounds (a value runs on
    // into the padding only where the file is cut short).
    static const char* find_nul(const char* p) {
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t highs = 0x8080808080808080ull;
        for (;; p += 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (const std::uint64_t hit = (w - ones) & ~w & highs) return p + (std::countr_zero(hit) >> 3);
        }
    }

    std::size_t next_check_ = 0;

    const char* begin_;
    const char* end_;
    const ReadOptions& opt_;
    Audit& audit_;
    Arena& arena_;

    template <class T>
    static T rd(const char* p) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    void problem(const char* at, const std::string& what) {
        const std::string where = "bajt " + num::int_text(static_cast<long long>(at - begin_));
        if (!opt_.recover) throw DxfError("Plik binarny DXF jest uszkodzony (" + where + "): " + what + ".");
        audit_.repair(where + ": " + what);
    }

    bool truncated(const char* at, const TokenizeResult&) {
        problem(at, "dane urwane w połowie wartości");
        p_ = end_;
        return false;
    }
};

}  // namespace

bool TagSource::record_may_start(const Tag& t) {
    if (t.size > 16) return false;
    const std::string_view s = t.str();
    return s != "VERTEX" && s != "SEQEND" && s != "ATTRIB";
}

std::unique_ptr<TagSource> tag_source(std::string_view data, const ReadOptions& opt, Audit& audit, Arena& arena) {
    // A binary tag takes at least 2 bytes (3 from R13 on), a text tag
    // exactly two lines.
    // A binary file's tags are counted as they come (the memory check in
    // its loop); a text file's are known from its lines before any is made.
    if (is_binary_dxf(data)) {
        auto src = std::make_unique<BinaryTokenizer>(data, opt, audit, arena);
        src->set_bound(std::min(opt.limits.max_tags, data.size() / 2));
        return src;
    }
    const std::size_t lines = 1 + static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n'));
    check_memory(opt.limits, data.size(), std::min<std::uint64_t>(opt.limits.max_tags, lines / 2), 0);
    auto src = std::make_unique<TextTokenizer>(data, opt, audit);
    src->set_bound(std::min(opt.limits.max_tags, lines / 2));
    return src;
}

TokenizeResult tokenize(std::string_view data, const ReadOptions& opt, Audit& audit, Arena& arena,
                        TagVector& out) {
    auto src = tag_source(data, opt, audit, arena);
    // Reserved once, so the tag list never moves while it grows (a binary
    // tag of R13 on takes at least 3 bytes). Untouched reserve costs
    // address space only.
    if (src->result().binary) out.reserve(std::min(opt.limits.max_tags, data.size() / 3 + 16));
    else out.reserve(src->bound() + 16);
    src->fill(out, static_cast<std::size_t>(-1));
    return src->result();
}

}  // namespace vm::dxf
