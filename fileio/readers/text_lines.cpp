#include "fileio/readers/text_lines.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vm::readers {

namespace {

bool is_blank(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x85 || c == 0xA0;
}

}  // namespace

std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> out;
    for_each_line(text, [&out](std::string_view line) {
        out.push_back(line);
        return true;
    });
    return out;
}

bool looks_binary(std::string_view bytes) {
    std::size_t controls = 0;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0) return true;
        const bool text_control =
            c == '\t' || is_line_break(ch) || c == 0x11 || c == 0x12 || c == 0x13 || c == 0x14 || c == 0x1A;
        if ((c < 0x20 || c == 0x7F) && !text_control) ++controls;
    }
    return controls * 100 > bytes.size();
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<double> decimal_value(std::string_view s) {
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    std::size_t int_digits = 0;
    std::size_t frac_digits = 0;
    std::size_t points = 0;
    for (char c : s) {
        if (c == '.') ++points;
        else if (c >= '0' && c <= '9') (points ? frac_digits : int_digits) += 1;
        else return std::nullopt;
    }
    if (points > 1 || (int_digits + frac_digits) == 0) return std::nullopt;
    if (const auto v = short_decimal(s)) return neg ? -*v : *v;
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        bool big = false;
        for (std::size_t k = 0; k < s.size() && s[k] != '.'; ++k) big = big || s[k] != '0';
        v = big ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        return std::nullopt;
    }
    return neg ? -v : v;
}

double short_decimal_value(std::uint64_t whole, int decimals) {
    static constexpr double kTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    return static_cast<double>(whole) / kTen[decimals];
}

const std::array<double, 16>& tenths() {
    static const std::array<double, 16> t = [] {
        std::array<double, 16> a{};
        for (int k = 0; k < 16; ++k) a[static_cast<std::size_t>(k)] = std::pow(10.0, -k);
        return a;
    }();
    return t;
}

std::optional<double> short_decimal(std::string_view s) {
    if (s.size() > 16) return std::nullopt;
    std::uint64_t whole = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (const char c : s) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
            ++digits;
            decimals += point ? 1 : 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || digits > 15) return std::nullopt;
    return short_decimal_value(whole, decimals);
}

}  // namespace vm::readers
