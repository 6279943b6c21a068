// Decimal numbers as programs write them into files, for the readers'
// quick number reading to be checked against the general parser: of every
// length and form (an optional sign, up to nine whole digits, a point with
// up to seventeen decimals or none), never a sign or a point alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/num.h"

namespace vm::test {

// `count` texts from `seed`; `digit` stands in for a number that drew no
// digits at all.
inline std::vector<std::string> decimal_texts(std::uint64_t seed, int count, char digit) {
    std::uint64_t s = seed;
    auto rnd = [&](int n) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((s >> 33) % static_cast<std::uint64_t>(n));
    };
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        std::string t = rnd(3) == 0 ? "-" : (rnd(6) == 0 ? "+" : "");
        const int whole = rnd(10), frac = rnd(3) == 0 ? -1 : rnd(18 - std::min(whole, 9));
        for (int i = 0; i < whole; ++i) t += static_cast<char>('0' + rnd(10));
        if (frac >= 0) t += '.';
        for (int i = 0; i < frac; ++i) t += static_cast<char>('0' + rnd(10));
        if (whole + std::max(frac, 0) == 0) t += digit;
        texts.push_back(std::move(t));
    }
    return texts;
}

// The general parser's value of such a text, its sign included.
inline std::optional<double> signed_value(std::string_view t) {
    const bool negative = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
    const auto v = num::parse_double(t);
    if (!v) return std::nullopt;
    return negative ? -*v : *v;
}

}  // namespace vm::test
