// One input through the expression calculator, as the fuzzer and the corpus
// regression test both run it: the text evaluated without and with a
// previous result, and expanded as a command-line entry (also with "=" and
// "@=" put in front, so that fuzzed text reaches the evaluator either way);
// the text and each expansion are also read as a typed number and point
// (engine/value_text.h), as the tools read what the calculator hands them.
//
// A CalcError is the expected answer to bad input; any other exception, a
// crash, a hang, undefined behaviour or a broken invariant (checked with
// `require`, which aborts) is a bug.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/calculator.h"
#include "engine/value_text.h"

namespace vm::calc::fuzz {

inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "calc fuzz: broken invariant: %s\n", what);
    std::abort();
}

inline void check_value(double v) {
    require(std::isfinite(v), "a value that is not finite");
    require(!fmt(v).empty() && !fmt_input(v, 3).empty(), "an empty formatted value");
}

inline void check_typed(std::string_view text) {
    if (const auto v = value_text::parse_num(text)) require(std::isfinite(*v), "a typed number that is not finite");
    if (const auto p = value_text::parse_xy(text))
        require(std::isfinite(p->x) && std::isfinite(p->y), "a typed point that is not finite");
}

inline int run_one(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_typed(text);
    for (const std::optional<double> ans : {std::optional<double>{}, std::optional<double>{-2.5}}) {
        try {
            check_value(evaluate(text, ans));
        } catch (const CalcError& e) {
            require(*e.what() != '\0', "an empty message");
        }
        for (const std::string& entry : {text, "=" + text, "@=" + text}) {
            try {
                const Expansion x = expand(entry, ans);
                require(x.values.size() <= 2, "more than two values");
                require(!x.values.empty() || x.text == entry, "a text without values that changed");
                for (double v : x.values) check_value(v);
                check_typed(x.text);
            } catch (const CalcError& e) {
                require(*e.what() != '\0', "an empty message");
            }
        }
    }
    return 0;
}

}  // namespace vm::calc::fuzz
