#include "core/geom/num.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace vm::num {

namespace {

// The shortest decimal form of a finite double as digits and the position of
// the decimal point: value = 0.<digits> shifted so that `point` digits stand
// before the point ("2675", point 1 for 2.675; "1", point -4 for 0.00001).
struct Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;
};

Decimal shortest_decimal(double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    Decimal d;
    if (!s.empty() && s.front() == '-') {
        d.negative = true;
        s.remove_prefix(1);
    }
    const auto e = s.find('e');
    const std::string_view mant = s.substr(0, e);
    for (char c : mant)
        if (c != '.') d.digits.push_back(c);
    int exp10 = 0;
    std::string_view es = s.substr(e + 1);
    if (!es.empty() && es.front() == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exp10);
    d.point = exp10 + 1;
    return d;
}

enum class Tie { AwayFromZero, Even };

std::string round_decimal_text(double v, int places, Tie tie) {
    if (!std::isfinite(v)) return shortest(v);
    if (places < 0) places = 0;
    Decimal d = shortest_decimal(v);
    std::string ds = d.digits;
    int point = d.point;
    if (point < 1) {
        ds.insert(0, static_cast<std::size_t>(1 - point), '0');
        point = 1;
    }
    const std::size_t keep = static_cast<std::size_t>(point + places);
    if (ds.size() < keep + 1) ds.append(keep + 1 - ds.size(), '0');
    std::string kept = ds.substr(0, keep);
    const char next = ds[keep];
    bool rest_nonzero = false;
    for (std::size_t i = keep + 1; i < ds.size(); ++i)
        if (ds[i] != '0') rest_nonzero = true;
    bool up = false;
    if (tie == Tie::AwayFromZero) {
        up = next >= '5';
    } else {
        if (next > '5' || (next == '5' && rest_nonzero)) up = true;
        else if (next == '5') up = !kept.empty() && ((kept.back() - '0') % 2 == 1);
    }
    if (up) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0) {
            if (kept[static_cast<std::size_t>(i)] == '9') {
                kept[static_cast<std::size_t>(i)] = '0';
                --i;
            } else {
                ++kept[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0) {
            kept.insert(kept.begin(), '1');
            ++point;
        }
    }
    std::string ip = kept.substr(0, static_cast<std::size_t>(point));
    const std::size_t nz = ip.find_first_not_of('0');
    ip = (nz == std::string::npos) ? "0" : ip.substr(nz);
    std::string out;
    if (d.negative) out.push_back('-');
    out += ip;
    if (places > 0) {
        out.push_back('.');
        out += kept.substr(static_cast<std::size_t>(point));
    }
    return out;
}

std::string_view trim_blanks(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

double fmod_floor(double a, double b) {
    double m = std::fmod(a, b);
    if (m != 0.0) {
        if ((b < 0.0) != (m < 0.0)) m += b;
    } else {
        m = std::copysign(0.0, b);
    }
    return m;
}

std::string shortest(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    const Decimal d = shortest_decimal(v);
    const int exp10 = d.point - 1;
    if (exp10 < -4 || exp10 >= 16) {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        return std::string(buf, res.ptr);
    }
    std::string out = shortest_plain(v);
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

std::string shortest_plain(double v) {
    if (!std::isfinite(v)) return shortest(v);
    const Decimal d = shortest_decimal(v);
    std::string out;
    if (d.negative) out.push_back('-');
    const int n = static_cast<int>(d.digits.size());
    if (d.digits == "0") {
        out += "0";
        return out;
    }
    if (d.point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.point), '0');
        out += d.digits;
    } else if (d.point >= n) {
        out += d.digits;
        out.append(static_cast<std::size_t>(d.point - n), '0');
    } else {
        out += d.digits.substr(0, static_cast<std::size_t>(d.point));
        out.push_back('.');
        out += d.digits.substr(static_cast<std::size_t>(d.point));
    }
    return out;
}

std::string fixed(double v, int places) {
    if (!std::isfinite(v)) return shortest(v);
    if (places < 0) places = 0;
    std::string buf(static_cast<std::size_t>(330 + places), '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, places);
    buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
    return buf;
}

std::string fixed_trim(double v, int places) {
    std::string s = fixed(v, places);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

bool too_long(double v) { return std::isfinite(v) && std::fabs(v) >= LONG_NUMBER; }

std::string shown_long(double v) {
    std::string s = general(v, 15);
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

std::string shown(double v, int places, bool trim) {
    if (too_long(v)) return shown_long(v);
    return shown_fixed(v, places, trim);
}

std::string shown_fixed(double v, int places, bool trim) {
    std::string s = trim ? fixed_trim(v, places) : fixed(v, places);
    if (s.starts_with('-') && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

std::string general(double v, int sig) {
    if (!std::isfinite(v)) return shortest(v);
    if (sig < 1) sig = 1;
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, sig);
    return std::string(buf, res.ptr);
}

std::string round_half_up_text(double v, int places) {
    return round_decimal_text(v, places, Tie::AwayFromZero);
}

double round_half_up(double v, int places) {
    if (!std::isfinite(v)) return v;
    return parse_double(round_half_up_text(v, places)).value_or(v);
}

std::string round_half_even_text(double v, int places) {
    return round_decimal_text(v, places, Tie::Even);
}

double round_binary(double v, int places) {
    if (!std::isfinite(v)) return v;
    return parse_double(fixed(v, places)).value_or(v);
}

std::optional<double> parse_double(std::string_view s) {
    s = trim_blanks(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    double v = 0.0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero, like the C library.
        const bool neg = s.front() == '-';
        std::string_view mant = s.substr(neg ? 1 : 0);
        const auto epos = mant.find_first_of("eE");
        bool small = epos != std::string_view::npos && epos + 1 < mant.size() && mant[epos + 1] == '-';
        if (res.ptr != s.data() + s.size()) return std::nullopt;
        double r = small ? 0.0 : HUGE_VAL;
        return neg ? -r : r;
    }
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> parse_finite(std::string_view s) {
    auto v = parse_double(s);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::optional<long long> parse_int(std::string_view s) {
    s = trim_blanks(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    long long v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string int_text(long long v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

}  // namespace vm::num
