// Numbers and points as the user types them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

TEST(ValueText, BeyondTheDrawingsRange) {
    // Points, vectors and sizes by their form; a single number is judged
    // by the command that asked for it (a distance, or a count).
    const struct {
        const char* text;
        bool point, number;
    } cases[] = {
        {"1e308,0", true, false},
        {"@0;-2000000000", true, false},
        {"30x2e9", true, false},
        {"1e999;0", true, false},
        {"@1e10<45", true, false},
        {"@2e9", true, false},
        {"1e12", false, true},
        {"-1e999", false, true},
        {"1e10", false, true},
        {"1000000000,5", false, true},
        {"1e9,5", false, false},
        {"1000000000", false, false},
        {"-1000000000;1000000000", false, false},
        {"12,5;40", false, false},
        {"@10<45", false, false},
        {"<1e10", false, false},
        {"", false, false},
        {"-", false, false},
        {"S1e20", false, false},
        {"D1e12", false, false},
        {"=1e300", false, false},
        {"abc", false, false},
        {"1e", false, false},
        {"inf", false, false},
        {"-inf;0", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(point_beyond_range(c.text), c.point) << c.text;
        EXPECT_EQ(number_beyond_range(c.text), c.number) << c.text;
    }
    EXPECT_TRUE(in_range(vm::MAX_DRAWING_MM));
    EXPECT_FALSE(in_range(std::nextafter(vm::MAX_DRAWING_MM, 2e9)));
    EXPECT_FALSE(in_range(Pt{0, -1e10}));
    EXPECT_FALSE(in_range(std::numeric_limits<double>::quiet_NaN()));
}
