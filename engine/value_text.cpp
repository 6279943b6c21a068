#include "engine/value_text.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/geom/num.h"

namespace vm::value_text {

namespace {

std::string commas_to_points(std::string_view t) {
    std::string s(t);
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}

}  // namespace

std::vector<std::string> split(std::string_view s, char sep, bool drop_empty) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            if (!drop_empty || !cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!drop_empty || !cur.empty()) out.push_back(cur);
    return out;
}

std::optional<double> parse_num(std::string_view text) { return num::parse_finite(commas_to_points(text)); }

bool in_range(double v) { return std::fabs(v) <= MAX_DRAWING_MM; }
bool in_range(Pt p) { return in_range(p.x) && in_range(p.y); }

namespace {

std::string_view trim_blanks(std::string_view t) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    return t;
}

// A number read with a decimal comma that lies beyond the range; a number
// past the largest double reads as infinity and is beyond it too. Words
// such as "inf" are no numbers the user typed: the command's own message.
bool far(std::string_view piece) {
    std::string_view digits = piece;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    if (digits.empty() ||
        !((digits.front() >= '0' && digits.front() <= '9') || digits.front() == '.' || digits.front() == ','))
        return false;
    const auto v = num::parse_double(commas_to_points(piece));
    return v && !in_range(*v);
}

}  // namespace

bool number_beyond_range(std::string_view text) { return far(trim_blanks(text)); }

bool point_beyond_range(std::string_view text) {
    text = trim_blanks(text);
    const bool relative = !text.empty() && text.front() == '@';
    if (relative) text.remove_prefix(1);
    if (text.empty()) return false;
    // Numbers and their separators only ("x" and "e" inside them): options
    // such as R5 or S2 are the commands' own.
    const auto number_char = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == ',';
    };
    if (!number_char(text.front()) && text.front() != '<') return false;
    constexpr std::string_view SEPARATORS = ";< \txX*";
    for (const char c : text)
        if (!number_char(c) && c != 'e' && c != 'E' && SEPARATORS.find(c) == std::string_view::npos) return false;
    // The numbers as a point reads them: with ";" the comma is a decimal
    // comma, without it commas separate as blanks do.
    const bool semicolon = text.find(';') != std::string_view::npos;
    std::vector<std::string> numbers;
    std::string token;
    const auto take = [&] {
        if (token.empty()) return;
        if (semicolon)
            numbers.push_back(token);
        else
            for (std::string& piece : split(token, ',', true)) numbers.push_back(std::move(piece));
        token.clear();
    };
    for (const char c : text) {
        if (SEPARATORS.find(c) != std::string_view::npos)
            take();
        else
            token.push_back(c);
    }
    take();
    // One number alone is a distance, a count or an angle: the command's.
    if (numbers.size() < 2 && !relative) return false;
    return std::any_of(numbers.begin(), numbers.end(), [](const std::string& n) { return far(n); });
}

std::optional<Pt> parse_xy(std::string_view text) {
    std::vector<std::string> parts;
    if (text.find(';') != std::string_view::npos) {
        parts = split(commas_to_points(text), ';', false);
    } else {
        std::string s(text);
        for (char& c : s)
            if (c == ' ' || c == '\t') c = ',';
        parts = split(s, ',', true);
    }
    if (parts.size() != 2) return std::nullopt;
    const auto x = num::parse_finite(parts[0]);
    const auto y = num::parse_finite(parts[1]);
    if (!x || !y) return std::nullopt;
    return Pt{*x, *y};
}

}  // namespace vm::value_text
