#include "engine/value_text.h"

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
