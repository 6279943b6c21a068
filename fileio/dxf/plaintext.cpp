/*
 * Turns the coded text of drawing records into readable UTF-8 and works out how that text is
 * turned in the world. Both text functions walk their input once from left to right and share the
 * helpers for %% and caret codes, which append to the output and return the bytes they took. A
 * helper that returns 0 has appended nothing, so the caller copies the byte as it stands. The
 * placement functions keep no state: they map points and angles through the system given by the
 * extrusion, with plain arithmetic for the two simple orientations and a direction vector for the
 * rest.
 */
#include "fileio/dxf/plaintext.h"

#include <cmath>
#include <numbers>

#include "core/geom/num.h"
#include "fileio/dxf/codepage.h"
#include "fileio/dxf/ocs.h"

namespace vm::dxf {
namespace {

// Returns -1 for a character that is no hex digit, so the result has to be tested before it is
// added to a number.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A %% code at s[i] (s[i] == s[i+1] == '%'): appends its meaning and returns
// how many bytes it took, or 0 when it is not one.
std::size_t percent_code(std::string_view s, std::size_t i, std::string& out) {
    if (i + 2 >= s.size()) return 0;
    const char c = lower(s[i + 2]);
    switch (c) {
    case 'c': out += "\u00D8"; return 3;
    case 'd': out += "\u00B0"; return 3;
    case 'p': out += "\u00B1"; return 3;
    case '%': out += '%'; return 3;
    // The toggles write nothing but still return 3; a 0 here would make the caller copy them into
    // the text.
    case 'u':
    case 'o':
    case 'k': return 3;
    default: break;
    }
    // At most three digits are read: %%065 gives v = 65, appends "A" and returns 5, while %%1234
    // takes 123 and leaves the 4 as text.
    if (c >= '0' && c <= '9') {
        std::size_t j = i + 2;
        int v = 0;
        while (j < s.size() && j < i + 5 && s[j] >= '0' && s[j] <= '9') v = v * 10 + (s[j++] - '0');
        // A value of zero (%%0, %%000) is no code and stays as written.
        if (v > 0) {
            // Control codes act as their caret forms do: a tab is a blank,
            // the others (a line feed would split a one-line text) vanish.
            if (v == 9) out += ' ';
            else if (v >= 32 && v != 127) append_utf8(out, static_cast<char32_t>(v));
            return j - i;
        }
    }
    return 0;
}

// A caret control at s[i] (s[i] == '^'): appends its meaning, returns the
// bytes taken, 0 when it is a plain caret.
std::size_t caret_code(std::string_view s, std::size_t i, std::string& out) {
    if (i + 1 >= s.size()) return 0;
    const char c = s[i + 1];
    if (c == ' ') {
        out += '^';
        return 2;
    }
    // Only capitals and the signs from @ to _ count, so ^J vanishes but ^j keeps both characters.
    if (c >= '@' && c <= '_') {
        if (c == 'I') out += ' ';
        return 2;
    }
    return 0;
}

}  // namespace

std::string text_plain(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') {
            if (std::size_t n = percent_code(s, i, out)) {
                i += n;
                continue;
            }
        } else if (s[i] == '^') {
            if (std::size_t n = caret_code(s, i, out)) {
                i += n;
                continue;
            }
        }
        // Copying single bytes cannot break a UTF-8 character, since the bytes % and ^ never occur
        // inside a multibyte one.
        out += s[i++];
    }
    return out;
}

namespace {

// The part of a stacked fraction up to an unescaped delimiter or ';'.
std::size_t stack_end(std::string_view s, std::size_t i) {
    // A backslash takes the next byte with it: in "a\;b;" the scan stops at the last semicolon.
    // Without one it returns s.size().
    while (i < s.size() && s[i] != ';') {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        ++i;
    }
    return i;
}

void stack_text(std::string_view body, std::string& out) {
    // Split at the first unescaped ^, / or #; escapes inside are literal.
    std::string upper, lower_part;
    std::string* cur = &upper;
    // Only the first delimiter splits, later ones are text: "1/2/3" gives "1" and "2/3".
    bool split = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\\' && i + 1 < body.size()) {
            *cur += body[++i];
            continue;
        }
        if (!split && (c == '^' || c == '/' || c == '#')) {
            split = true;
            cur = &lower_part;
            continue;
        }
        *cur += c;
    }
    // Blanks next to the delimiter go, so "1^ 2" becomes "1/2" and "2^ " leaves just "2".
    auto trim = [](std::string& t) {
        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
        while (!t.empty() && t.back() == ' ') t.pop_back();
    };
    trim(upper);
    trim(lower_part);
    if (!upper.empty() && !lower_part.empty()) {
        out += upper;
        out += '/';
        out += lower_part;
    } else {
        out += upper;
        out += lower_part;
    }
}

}  // namespace

std::string mtext_plain(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        // Only grouping braces arrive here; an escaped one is taken together with its backslash
        // further down.
        if (c == '{' || c == '}') {
            ++i;
            continue;
        }
        if (c == '%' && i + 1 < s.size() && s[i + 1] == '%') {
            if (std::size_t n = percent_code(s, i, out)) {
                i += n;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        if (c == '^') {
            if (std::size_t n = caret_code(s, i, out)) {
                i += n;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        // A backslash as the very last byte has nothing to escape and is kept.
        if (c != '\\' || i + 1 >= s.size()) {
            out += c;
            ++i;
            continue;
        }
        const char k = s[i + 1];
        switch (k) {
        // Case matters in these codes: \P breaks the line, while \p below starts paragraph
        // formatting that runs to a semicolon.
        case 'P':
        case 'N':
        case 'X':
            out += '\n';
            i += 2;
            continue;
        case '~':
            out += "\u00A0";
            i += 2;
            continue;
        case '\\':
        case '{':
        case '}':
            out += k;
            i += 2;
            continue;
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
            i += 2;
            continue;
        case 'f':
        case 'F':
        case 'H':
        case 'C':
        case 'c':
        case 'T':
        case 'Q':
        case 'W':
        case 'A':
        case 'p': {
            // Formatting with an argument up to ';' (a code cut off by the end
            // of the text takes the rest).
            std::size_t j = i + 2;
            while (j < s.size() && s[j] != ';') ++j;
            i = j < s.size() ? j + 1 : j;
            continue;
        }
        case 'S': {
            // The escape-aware search is needed here, as a semicolon inside the fraction may be
            // escaped.
            const std::size_t j = stack_end(s, i + 2);
            stack_text(s.substr(i + 2, j - (i + 2)), out);
            i = j < s.size() ? j + 1 : j;
            continue;
        }
        case 'U':
        case 'u':
            // The bound makes sure that all four digits exist. For \U+00D8 they stand at i + 3 to
            // i + 6 and give v = 216, and the whole code takes 7 bytes.
            if (i + 6 < s.size() && s[i + 2] == '+') {
                int v = 0;
                bool ok = true;
                for (std::size_t j = i + 3; j < i + 7; ++j) {
                    const int h = j < s.size() ? hex(s[j]) : -1;
                    ok = ok && h >= 0;
                    v = v * 16 + (h >= 0 ? h : 0);
                }
                if (ok) {
                    append_utf8(out, static_cast<char32_t>(v));
                    i += 7;
                    continue;
                }
            }
            // With a missing plus sign or a bad digit only the backslash is copied below, and the
            // rest is read again as ordinary text.
            break;
        default: break;
        }
        out += c;
        ++i;
    }
    return out;
}

namespace {

double world_angle(Vec3 d) {
    double a = std::atan2(d.y, d.x) * 180.0 / std::numbers::pi;
    // Nine decimals drop the noise of atan2: 29.9999999998 becomes 30.
    const double r = std::round(a * 1e9) / 1e9;
    if (std::abs(r - a) < 1e-9) a = r;
    a = num::fmod_floor(a, 360.0);
    return a >= 360.0 ? 0.0 : a;
}

}  // namespace

TextPlacement text_placement(const TextData& t) {
    const Ocs ocs(t.extrusion);
    TextPlacement p;
    p.insert = ocs.to_wcs(t.insert);
    p.align = ocs.to_wcs(t.align);
    // An infinite or NaN angle counts as 0, so it cannot spread into the result.
    const double r = std::isfinite(t.rotation) ? t.rotation : 0.0;
    switch (ocs_kind(t.extrusion)) {
    case OcsKind::Normal: p.rotation = num::fmod_floor(r, 360.0); break;
    // The x axis is reversed here, so an angle of 30 becomes 150 and one of 270 stays 270 (180 -
    // 270 = -90, then brought into range).
    case OcsKind::Mirror: p.rotation = num::fmod_floor(180.0 - r, 360.0); break;
    // A tilted plane has no such shortcut: the base line is turned into a world vector and its
    // angle measured in xy, ignoring z.
    case OcsKind::Other: p.rotation = world_angle(ocs.direction(r)); break;
    }
    // A tiny negative angle such as -1e-20 plus 360 rounds to exactly 360, which would break the
    // half-open range.
    if (p.rotation >= 360.0) p.rotation = 0.0;
    p.from_behind = ocs.uz.z < 0.0;
    return p;
}

Vec3 mtext_direction(const MTextData& m) {
    // A vector that is nearly zero or not finite cannot be normalized usefully, so the angle is
    // used instead. Either source ignores the other.
    if (m.has_direction && length(m.direction) > 1e-12 && is_finite(m.direction)) return normalized(m.direction);
    const double r = std::isfinite(m.rotation) ? m.rotation : 0.0;
    return Ocs(m.extrusion).direction(r);
}

double mtext_rotation(const MTextData& m) {
    // Must stay the same test as in mtext_direction, or the angle and the vector of one text could
    // come from different sources.
    const bool by_angle = !(m.has_direction && length(m.direction) > 1e-12 && is_finite(m.direction));
    // Angles in the two simple orientations skip the trip through sine and arctangent. Everything
    // else, a non-finite rotation included, goes through mtext_direction.
    if (by_angle && std::isfinite(m.rotation) && ocs_kind(m.extrusion) != OcsKind::Other) {
        const double a = ocs_kind(m.extrusion) == OcsKind::Normal ? m.rotation : 180.0 - m.rotation;
        const double r = num::fmod_floor(a, 360.0);
        return r >= 360.0 ? 0.0 : r;
    }
    const Vec3 d = mtext_direction(m);
    double a = std::atan2(d.y, d.x) * 180.0 / std::numbers::pi;
    // A y of noise size beside a positive x means exactly 0, not an angle just below 360.
    if (std::abs(d.y) < 1e-15 && d.x > 0.0) a = 0.0;
    // Exact whole angles where the direction gives one (no 29.999999998).
    const double r = std::round(a * 1e9) / 1e9;
    if (std::abs(r - a) < 1e-9) a = r;
    a = num::fmod_floor(a, 360.0);
    return a >= 360.0 ? 0.0 : a;
}

}  // namespace vm::dxf
