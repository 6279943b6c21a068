/*
 * Turns a number into display text by writing it with fixed decimals and rebuilding that text
 * digit by digit; the trimmed and unit-carrying variants build on the same result.
 */
#include "core/analysis/measure_fmt.h"

#include <cmath>

#include "core/geom/num.h"

namespace vm::analysis {

namespace {
constexpr const char* NBSP = "\u00A0";
}  // namespace

std::string fmt(double v, int dec) {
    if (num::too_long(v)) return num::shown_long(v);
    if (dec < 0) dec = 0;
    const std::string plain = num::fixed(v, dec);
    if (!std::isfinite(v)) return plain;
    std::size_t at = 0;
    const bool minus = !plain.empty() && plain[0] == '-';
    if (minus) at = 1;
    const std::size_t point = plain.find('.');
    const std::string whole = plain.substr(at, (point == std::string::npos ? plain.size() : point) - at);
    const std::string frac = point == std::string::npos ? std::string() : plain.substr(point + 1);
    bool zero = true;
    for (char c : whole + frac)
        if (c != '0') zero = false;
    std::string out = minus && !zero ? "-" : "";
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A space goes in wherever the digits left are a multiple of three: 1234567 gets one
        // before the 2 (six left) and one before the 5 (three left).
        if (i > 0 && (whole.size() - i) % 3 == 0) out += NBSP;
        out += whole[i];
    }
    if (!frac.empty()) out += "," + frac;
    return out;
}

std::string ftrim(double v, int dec) {
    if (num::too_long(v)) return num::shown_long(v);  // no zeros of an exponent to trim
    std::string s = fmt(v, dec);
    // Without a comma the zeros belong to the whole part, and trimming would turn 100 into 1.
    if (s.find(',') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == ',') s.pop_back();
    }
    return s;
}

std::string fmt_len(double v) { return fmt(v) + " mm"; }

std::string fmt_area(double v) { return fmt(v) + " mm²"; }

}  // namespace vm::analysis
