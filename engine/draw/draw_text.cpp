#include "engine/draw/draw_text.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "engine/value_text.h"

namespace vm::draw {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Polish letter pairs (upper, lower), UTF-8.
constexpr std::pair<std::string_view, std::string_view> PL_CASE[] = {
    {"Ą", "ą"}, {"Ć", "ć"}, {"Ę", "ę"}, {"Ł", "ł"}, {"Ń", "ń"},
    {"Ó", "ó"}, {"Ś", "ś"}, {"Ź", "ź"}, {"Ż", "ż"}, {"Ø", "ø"},
};

std::string map_case(std::string_view t, bool up) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        bool done = false;
        for (const auto& [u, l] : PL_CASE) {
            const std::string_view from = up ? l : u;
            if (t.substr(i, from.size()) == from) {
                out += up ? u : l;
                i += from.size();
                done = true;
                break;
            }
        }
        if (done) continue;
        char c = t[i++];
        if (up && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!up && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out.push_back(c);
    }
    return out;
}

// A piece of a point: a floating-point number as written, no blanks.
std::optional<double> piece(const std::string& s) {
    if (s.empty() || is_blank(s.front()) || is_blank(s.back())) return std::nullopt;
    return num::parse_finite(s);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string strip(std::string_view t) {
    while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
    return std::string(t);
}

std::string no_blanks(std::string_view t) {
    std::string out;
    for (char c : t)
        if (!is_blank(c)) out.push_back(c);
    return out;
}

std::string upper_pl(std::string_view t) { return map_case(t, true); }
std::string lower_pl(std::string_view t) { return map_case(t, false); }

std::optional<double> _num(std::string_view text) {
    // The shared reader of typed values: blanks around, decimal comma or
    // point, finite values only.
    const std::string s = strip(text);
    if (s.empty()) return std::nullopt;
    return value_text::parse_num(s);
}

std::optional<Pt> parse_point(std::string_view text, std::optional<Pt> base) {
    std::string body = no_blanks(text);
    bool rel = false;
    if (!body.empty() && body.front() == '@') {
        rel = true;
        body.erase(0, 1);
    }
    if (const auto lt = body.find('<'); lt != std::string::npos) {
        const auto len = _num(body.substr(0, lt));
        const auto ang = _num(body.substr(lt + 1));
        if (!len || !ang) return std::nullopt;
        const Pt o = base.value_or(Pt{0.0, 0.0});
        const double a = *ang * std::numbers::pi / 180.0;
        const Pt p{o.x + *len * std::cos(a), o.y + *len * std::sin(a)};
        if (!geom::finite(p)) return std::nullopt;
        return p;
    }
    std::vector<std::string> parts;
    if (body.find(';') != std::string::npos) {
        for (char& c : body)
            if (c == ',') c = '.';
        parts = value_text::split(body, ';', false);
    } else {
        parts = value_text::split(body, ',', true);
    }
    if (parts.size() != 2) return std::nullopt;
    const auto x = piece(parts[0]);
    const auto y = piece(parts[1]);
    if (!x || !y) return std::nullopt;
    if (rel && !base) return std::nullopt;
    const Pt p = rel ? Pt{base->x + *x, base->y + *y} : Pt{*x, *y};
    if (!geom::finite(p)) return std::nullopt;
    return p;
}

std::optional<std::pair<std::string, double>> _opt_num(std::string_view text,
                                                       std::initializer_list<std::string_view> keys) {
    const std::string s = no_blanks(text);
    // The letter run: A-Z or the Polish capitals.
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] >= 'A' && s[i] <= 'Z') {
            ++i;
            continue;
        }
        bool pl = false;
        for (const auto& [u, l] : PL_CASE) {
            if (u != "Ø" && s.compare(i, u.size(), u) == 0) {
                i += u.size();
                pl = true;
                break;
            }
        }
        if (!pl) break;
    }
    if (i == 0) return std::nullopt;
    const std::string key = s.substr(0, i);
    const std::string n = s.substr(i);
    // The number: -?digits([.,]digits*)? or -?[.,]digits.
    std::size_t j = 0;
    if (j < n.size() && n[j] == '-') ++j;
    std::size_t d0 = j;
    while (j < n.size() && is_digit(n[j])) ++j;
    const bool int_part = j > d0;
    if (int_part) {
        if (j < n.size() && (n[j] == '.' || n[j] == ',')) {
            ++j;
            while (j < n.size() && is_digit(n[j])) ++j;
        }
    } else {
        if (j < n.size() && (n[j] == '.' || n[j] == ',')) ++j;
        else return std::nullopt;
        const std::size_t f0 = j;
        while (j < n.size() && is_digit(n[j])) ++j;
        if (j == f0) return std::nullopt;
    }
    if (j != n.size()) return std::nullopt;
    bool known = false;
    for (auto k : keys) known = known || k == key;
    if (!known) return std::nullopt;
    const auto v = _num(n);
    if (!v) return std::nullopt;
    return std::pair{key, *v};
}

std::optional<std::pair<double, double>> _dims(std::string_view text) {
    std::string s = lower_pl(strip(text));
    std::string t;
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "×") == 0) {
            t.push_back('x');
            i += 2;
        } else {
            t.push_back(s[i] == '*' ? 'x' : s[i]);
            ++i;
        }
    }
    t = no_blanks(t);
    const auto x = t.find('x');
    if (x == std::string::npos || t.find('x', x + 1) != std::string::npos) return std::nullopt;
    const auto a = _num(t.substr(0, x));
    const auto b = _num(t.substr(x + 1));
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
}

std::string _fmt(double v) { return num::shown(v, 2); }

}  // namespace vm::draw
