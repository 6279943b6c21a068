/*
 * Reads, stores and formats the settings of a dimension style, and supplies the number and angle
 * helpers that the drawing code builds on. A stored style comes in as text, is parsed with bounds,
 * and passes through from_dict into update, which overlays readable values on a style's current
 * ones. The way out runs from to_dict to a JSON writer that produces pure ASCII. Separate from
 * that round trip, fmt_value turns measurements into label text and parse_tol turns typed
 * tolerances into numbers. The functions keep no shared state; a style changes only through
 * update.
 */
#include "core/model/dimstyle.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/geom/num.h"
#include "core/services/json_in.h"

namespace vm::dimstyle {

namespace {

// ---- reading values of a stored style ---------------------------------

bool ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the caller's text, so it lives no longer than that text. Just the six
// ASCII blanks are cut here; typed input goes through trim, which also knows the Unicode spaces.
std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && ascii_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && ascii_blank(s.back())) s.remove_suffix(1);
    return s;
}

// A real from a number or a numeric text with a point ("3.5", " 2 ").
std::optional<double> read_real(const Json& v) {
    // JSON booleans do not count as numbers in nlohmann, so true is not read as 1.0 and falls
    // through to nullopt.
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return num::parse_double(v.get_ref<const std::string&>());
    return std::nullopt;
}

// An integer numeral: optional sign and decimal digits, blanks around.
// Values beyond the range of long long saturate, since the callers clamp.
std::optional<long long> integer_numeral(std::string_view s) {
    s = trim_ascii(s);
    bool neg = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    // A blank text or a lone sign has no digits and gives nothing, rather than 0.
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    long long v = 0;
    for (char c : s) {
        const int d = c - '0';
        // Tests before multiplying, because signed overflow is undefined. With v =
        // 922337203685477580, a next digit of 7 still fits exactly, while 8 lowers the bound to
        // 922337203685477579 and saturates.
        if (v > (LLONG_MAX - d) / 10) return neg ? LLONG_MIN : LLONG_MAX;
        v = v * 10 + d;
    }
    return neg ? -v : v;
}

// An integer from an integer number, a real (truncated) or an integer
// numeral; booleans, non-finite reals and other texts give nothing.
std::optional<long long> read_int(const Json& v) {
    // Must come before the is_number_integer test, which is also true for unsigned numbers; a
    // value above LLONG_MAX would otherwise wrap to a negative one.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        const double t = std::trunc(d);
        // Casting a double outside the range of long long is undefined, so the limits sit a little
        // inside 2^63 (about 9.223e18) and anything beyond them saturates.
        if (t >= 9.2e18) return LLONG_MAX;
        if (t <= -9.2e18) return LLONG_MIN;
        return static_cast<long long>(t);
    }
    if (v.is_string()) return integer_numeral(v.get_ref<const std::string&>());
    return std::nullopt;
}

// A flag: a text is true exactly for "1", "true" or "tak" in any case; any
// other value is true when it is non-zero and non-empty.
bool read_flag(const Json& v) {
    // The text is compared whole and untrimmed, so "yes" and " 1 " both read as false.
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s == "1" || s == "true" || s == "tak";
    }
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() != 0;
    if (v.is_number_integer()) return v.get<std::int64_t>() != 0;
    if (v.is_number_float()) return v.get<double>() != 0.0;
    if (v.is_array() || v.is_object() || v.is_binary()) return !v.empty();
    return false;  // null
}

// ---- the stored text ----------------------------------------------------

void append_hex4(std::string& out, unsigned cp) {
    static const char* digits = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(digits[(cp >> shift) & 0xF]);
}

// One code point of valid UTF-8 (nlohmann keeps strings valid) at s[i].
unsigned next_code_point(const std::string& s, std::size_t& i) {
    // Moves i past the whole character, which is what advances the loop in append_string. The lead
    // byte gives the top bits and each following byte adds six: C5 BC starts as 5, then 5 * 64 +
    // 0x3C = 0x17C.
    const auto b = static_cast<unsigned char>(s[i++]);
    int extra = 0;
    unsigned cp = b;
    if (b >= 0xF0) {
        cp = b & 0x07u;
        extra = 3;
    } else if (b >= 0xE0) {
        cp = b & 0x0Fu;
        extra = 2;
    } else if (b >= 0xC0) {
        cp = b & 0x1Fu;
        extra = 1;
    }
    for (; extra > 0 && i < s.size(); --extra) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
    return cp;
}

// A JSON string with every non-ASCII character escaped, so the text
// survives code pages of old DXF versions.
void append_string(std::string& out, const std::string& s) {
    out.push_back('"');
    for (std::size_t i = 0; i < s.size();) {
        const unsigned cp = next_code_point(s, i);
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                // JSON forbids raw control characters inside strings, so those without a short
                // escape are written in hex form.
                if (cp < 0x20) {
                    append_hex4(out, cp);
                } else if (cp < 0x80) {
                    out.push_back(static_cast<char>(cp));
                } else if (cp < 0x10000) {
                    append_hex4(out, cp);
                } else {
                    const unsigned v = cp - 0x10000;
                    append_hex4(out, 0xD800 + (v >> 10));
                    append_hex4(out, 0xDC00 + (v & 0x3FF));
                }
        }
    }
    out.push_back('"');
}

// JSON on one line with ", " between members and ": " after keys; reals in
// shortest round-trip form with a ".0" on whole values. A non-finite real
// has no JSON form and is written as null, which a reader takes as "keep
// the default".
void append_json(std::string& out, const Json& j) {
    switch (j.type()) {
        case Json::value_t::object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [k, v] : j.items()) {
                if (!first) out += ", ";
                first = false;
                append_string(out, k);
                out += ": ";
                append_json(out, v);
            }
            out.push_back('}');
            break;
        }
        case Json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& v : j) {
                if (!first) out += ", ";
                first = false;
                append_json(out, v);
            }
            out.push_back(']');
            break;
        }
        case Json::value_t::string: append_string(out, j.get_ref<const std::string&>()); break;
        case Json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: out += num::int_text(j.get<std::int64_t>()); break;
        // Kept apart from the signed case because an unsigned value may exceed the range of
        // int64_t.
        case Json::value_t::number_unsigned: out += j.dump(); break;
        case Json::value_t::number_float: {
            const double d = j.get<double>();
            out += std::isfinite(d) ? num::shortest(d) : "null";
            break;
        }
        default: out += "null"; break;
    }
}

// A colour that is not set is stored as null, which update() reads back as not set; leaving the
// key out would instead keep whatever colour the style already had.
Json color_json(const colors::Color& c) { return c ? Json(*c) : Json(nullptr); }

// ---- typed input --------------------------------------------------------

// Unicode white space as a general-purpose trim sees it (U+00A0 and the
// other spaces a pasted number may carry); returns its length in bytes at
// the start of s, 0 when s does not start with one.
std::size_t leading_space(std::string_view s) {
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D) || (b0 >= 0x1C && b0 <= 0x1F)) return 1;
    // U+0085 and U+00A0, each two bytes long in UTF-8.
    if (s.size() >= 2 && b0 == 0xC2) {
        const auto b1 = static_cast<unsigned char>(s[1]);
        if (b1 == 0x85 || b1 == 0xA0) return 2;
    }
    if (s.size() >= 3) {
        const auto b1 = static_cast<unsigned char>(s[1]);
        const auto b2 = static_cast<unsigned char>(s[2]);
        if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;  // U+1680
        if (b0 == 0xE2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
            return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
        if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
        if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
    }
    return 0;
}

// Optional sign, digits with an optional fraction (or a fraction alone), an
// optional exponent; nothing else.
bool is_decimal_number(std::string_view s) {
    std::size_t i = 0;
    // Advances i over a run of digits and returns how many there were, so the checks below can
    // demand at least one.
    auto digits = [&] {
        const std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t mant = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mant += digits();
    }
    // Digits may stand on either side of the point: "5." and ".5" both pass, while "." alone
    // fails.
    if (mant == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    // Anything left over, such as a unit or a second point, rejects the whole text.
    return i == s.size();
}

}  // namespace

std::string_view trim(std::string_view s) {
    while (std::size_t n = leading_space(s)) s.remove_prefix(n);
    while (!s.empty()) {
        // Step back to the start of the last code point.
        std::size_t start = s.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        // The space must fill the tail exactly. For a text ending in U+00A0 the tail is C2 A0, two
        // bytes, and leading_space returns 2, so it is removed; a letter returns 0 and ends the
        // loop.
        if (leading_space(s.substr(start)) != s.size() - start) break;
        s.remove_suffix(s.size() - start);
    }
    return s;
}

// Scans the table in order, so if a kind is listed twice, the first row decides the block name.
std::string_view dxf_arrow(ArrowKind arrow_kind) {
    for (const DxfArrow& a : DXF_ARROWS)
        if (a.kind == arrow_kind) return a.block;
    return "";
}

int dxf_tad(TextPos text_pos) {
    for (const DxfTad& t : DXF_TAD)
        if (t.pos == text_pos) return t.tad;
    // A position that the table does not list is given the value 1.
    return 1;
}

bool tol_with_values(TolKind tol_kind) {
    return std::find(TOL_WITH_VALUES.begin(), TOL_WITH_VALUES.end(), tol_kind) != TOL_WITH_VALUES.end();
}

// The keys have to match those in update(). Since copy() also goes through this dictionary, a
// field missing from either side would silently return to its default in stored styles and in
// copies.
Json DimStyle::to_dict() const {
    Json d = Json::object();
    d["text_h"] = text_h;
    d["arrow"] = arrow;
    d["ext_gap"] = ext_gap;
    d["ext_over"] = ext_over;
    d["text_gap"] = text_gap;
    d["decimals"] = decimals;
    d["comma"] = comma;
    d["arrow_kind"] = std::string(to_key(arrow_kind));
    d["text_pos"] = std::string(to_key(text_pos));
    d["keep_zeros"] = keep_zeros;
    d["unit"] = unit;
    d["color_dim"] = color_json(color_dim);
    d["color_ext"] = color_json(color_ext);
    d["color_text"] = color_json(color_text);
    d["color_center"] = color_json(color_center);
    d["tol_h"] = tol_h;
    return d;
}

// Starts from a default style, so absent or unusable entries keep their defaults, and a value that
// is not an object yields a plain default style.
DimStyle DimStyle::from_dict(const Json& d) {
    DimStyle s;
    s.update(d);
    return s;
}

// Each entry is judged on its own: a missing or unreadable one leaves its field alone and does not
// stop the rest. The result is false only when d is not an object, so true does not mean that
// anything changed.
bool DimStyle::update(const Json& d) {
    if (!d.is_object()) return false;
    auto get = [&d](std::string_view key) -> const Json* {
        auto it = d.find(std::string(key));
        return it == d.end() ? nullptr : &*it;
    };

    const std::pair<std::string_view, double*> sizes[] = {
        {"text_h", &text_h}, {"arrow", &arrow}, {"ext_gap", &ext_gap}, {"ext_over", &ext_over}, {"text_gap", &text_gap}};
    for (const auto& [key, field] : sizes) {
        if (const Json* v = get(key)) {
            const auto r = read_real(*v);
            // Sizes out of range are ignored, not clamped: 150 leaves the field as it was. NaN
            // fails the comparisons and is ignored too.
            if (r && *r >= 0.0 && *r <= 100.0) *field = *r;
        }
    }
    if (const Json* v = get("tol_h")) {
        const auto r = read_real(*v);
        // The slack of 1e-9 accepts a limit value that picked up rounding noise; the number is
        // stored as read, not snapped to the limit.
        if (r && *r >= TOL_H_MIN - 1e-9 && *r <= TOL_H_MAX + 1e-9) tol_h = *r;
    }
    if (const Json* v = get("decimals")) {
        // Unlike the sizes, a count out of range is pulled to the nearest end, so -3 becomes 0.
        // Clamping happens while the value is still long long, so even a saturated one narrows to
        // int without loss.
        if (const auto n = read_int(*v)) decimals = static_cast<int>(std::clamp<long long>(*n, 0, MAX_DECIMALS));
    }
    const std::pair<std::string_view, bool*> flags[] = {
        {"comma", &comma}, {"keep_zeros", &keep_zeros}, {"unit", &unit}};
    for (const auto& [key, field] : flags)
        if (const Json* v = get(key)) *field = read_flag(*v);
    // A value that is not text, or a name that from_key does not know, keeps the present kind.
    if (const Json* v = get("arrow_kind"); v && v->is_string())
        if (const auto k = from_key<ArrowKind>(v->get_ref<const std::string&>())) arrow_kind = *k;
    if (const Json* v = get("text_pos"); v && v->is_string())
        if (const auto k = from_key<TextPos>(v->get_ref<const std::string&>())) text_pos = *k;

    const std::pair<std::string_view, colors::Color*> cols[] = {
        {"color_dim", &color_dim}, {"color_ext", &color_ext}, {"color_text", &color_text},
        {"color_center", &color_center}};
    for (const auto& [key, field] : cols) {
        const Json* v = get(key);
        if (!v) continue;
        // Null, an empty text and "None" clear the colour. Other text that is no integer numeral
        // leaves it unchanged, through the continue below.
        if (v->is_null() || (v->is_string() && (v->get_ref<const std::string&>().empty() ||
                                                v->get_ref<const std::string&>() == "None"))) {
            *field = std::nullopt;
            continue;
        }
        const auto n = read_int(*v);
        if (!n) continue;
        const colors::Color c = *n;
        // An integer that is no colour means "by layer" rather than keeping
        // a colour the file did not ask for.
        *field = colors::is_valid(c) ? c : colors::Color{};
    }
    return true;
}

// Goes through update(), so its limits apply to copies as well: a size set in code to 150 comes
// back as the default in the copy.
DimStyle DimStyle::copy() const { return from_dict(to_dict()); }

std::string DimStyle::fmt(double v) const { return fmt_value(v, decimals, comma, keep_zeros); }

std::string DimStyle::to_json_text() const { return json_text(to_dict()); }

std::string json_text(const Json& j) {
    std::string out;
    append_json(out, j);
    return out;
}

std::optional<DimStyle> DimStyle::from_json_text(std::string_view text) {
    // Style texts come from files and settings: read with bounds.
    const std::optional<Json> j = json_in::parse_lenient(text);
    // Fails only when the text cannot be parsed or is not an object; an object with bad entries
    // still gives a style.
    if (!j || !j->is_object()) return std::nullopt;
    return from_dict(*j);
}

std::string fmt_value(double v, int decimals, bool comma, bool keep_zeros) {
    // Very long values take their own form, to which neither decimals nor keep_zeros applies; only
    // the decimal separator is adapted.
    if (num::too_long(v)) {
        std::string s = num::shown_long(v);
        if (!comma) std::replace(s.begin(), s.end(), ',', '.');
        return s;
    }
    decimals = std::clamp(decimals, 0, MAX_DECIMALS);
    std::string s = num::round_half_up_text(v, decimals);
    // Returns before the trimming below, which assumes a text made of digits.
    if (!std::isfinite(v)) return s;
    // Without the search for a point, "100" would be cut to "1". With it, "12.50" becomes "12.5"
    // and "12.00" loses its point as well and becomes "12".
    if (!keep_zeros && s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // Drops the sign of a value rounded to zero, so "-0.00" shows as "0.00". This has to run
    // before the comma is put in, because the search looks for a point.
    if (s.front() == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
    if (comma) std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// Finds the fewest decimals that reproduce v to within 1e-9: 12.5 is off by 0.5 at none and exact
// at one, so the result is 1. A value that never gets that close, NaN included, gives
// MAX_DECIMALS.
int needed_decimals(double v) {
    for (int d = 0; d < MAX_DECIMALS; ++d)
        if (std::fabs(num::round_binary(v, d) - v) < 1e-9) return d;
    return MAX_DECIMALS;
}

std::string fmt_signed(double v, int decimals, bool comma) {
    // Values below 0.00005 in size count as zero and are shown as a bare "0", with no sign and no
    // decimals.
    if (std::fabs(v) < 0.5e-4) return "0";
    std::string sign = v > 0.0 ? "+" : (v < 0.0 ? "-" : "");
    // The sign is already written, so only the size is formatted. Zeros are kept: 0.1 at two
    // decimals gives "+0.10".
    return sign + fmt_value(std::fabs(v), decimals, comma, true);
}

std::optional<double> parse_tol(std::string_view s) {
    constexpr std::string_view minus_sign = "\u2212";
    constexpr std::string_view en_dash = "\u2013";
    const std::string_view in = trim(s);
    std::string t;
    t.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const std::string_view here = in.substr(i);
        if (here.starts_with(minus_sign) || here.starts_with(en_dash)) {
            t.push_back('-');
            // Both dashes take three bytes in UTF-8, so one length serves for either.
            i += minus_sign.size();
        } else {
            // A decimal comma becomes a point and inner spaces vanish, so "1 234,5" turns into
            // "1234.5". A text with both separators, like "1,234.5", ends up with two points and
            // is refused below.
            if (in[i] == ',') t.push_back('.');
            else if (in[i] != ' ') t.push_back(in[i]);
            ++i;
        }
    }
    std::string_view rest = t;
    constexpr std::string_view plus_minus = "\u00B1";
    while (rest.substr(0, plus_minus.size()) == plus_minus) rest.remove_prefix(plus_minus.size());
    // An empty field, or a plus-minus sign with nothing after it, means a tolerance of zero and
    // not an error.
    if (rest.empty()) return 0.0;
    if (!is_decimal_number(rest)) return std::nullopt;
    const auto v = num::parse_double(rest);
    // Sizes of a million or more are refused along with non-finite results.
    if (!v || !std::isfinite(*v) || std::fabs(*v) >= 1e6) return std::nullopt;
    return v;
}

// Brings the angle into -180 up to 180, then flips directions that would read upside down by half
// a turn: 135 becomes -45 and 180 becomes 0, both marked turned. The small offsets at the limits
// make vertical text come out near 90 from either direction despite rounding noise. Callers need
// the turned flag when a side matters, as build_angular does when it swaps top and bottom.
Readable readable(double theta_deg) {
    const double t = num::fmod_floor(theta_deg + 180.0, 360.0) - 180.0;
    if (t > 90.000000001) return {t - 180.0, true};
    if (t <= -89.999999999) return {t + 180.0, true};
    return {t, false};
}

Pt unit(Pt v, Pt fallback) {
    const double len = std::hypot(v.x, v.y);
    // Too short a vector has no usable direction, and dividing by its length would give huge or
    // NaN components. build_linear relies on this by passing its own direction as fallback when
    // both feet coincide.
    if (len <= 1e-12) return fallback;
    return {v.x / len, v.y / len};
}

}  // namespace vm::dimstyle
