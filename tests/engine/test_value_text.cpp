// Numbers and points as the user types them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/value_text.h"

using vm::Pt;
using namespace vm::value_text;

TEST(ValueText, Numbers) {
    const struct {
        const char* text;
        std::optional<double> want;
    } cases[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {" -3 ", -3.0}, {"+4", 4.0}, {"1e3", 1000.0},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1,2,3", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"12 3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_num(c.text), c.want) << c.text;
}

TEST(ValueText, Points) {
    const struct {
        const char* text;
        std::optional<Pt> want;
    } cases[] = {
        {"12,5;3", Pt{12.5, 3}},     // ";" separates, "," is a decimal comma
        {"12.5;-3,25", Pt{12.5, -3.25}},
        {"12 3", Pt{12, 3}},         // blanks separate without ";"
        {"12, 3", Pt{12, 3}},        // empty items are dropped
        {"12,3", Pt{12, 3}},
        {"  4   5 ", Pt{4, 5}},
        {"1;2;3", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1;", std::nullopt},
        {"x;1", std::nullopt},
        {"5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_xy(c.text), c.want) << c.text;
}
