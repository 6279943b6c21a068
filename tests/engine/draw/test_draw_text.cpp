/*
 * Checks the text side of drawing: reading numbers, points, lettered options and size pairs as a
 * user types them, and formatting numbers for display. The readers return an empty optional for
 * text they refuse, so a table of inputs and expected results covers most cases. The comma is the
 * delicate part, since it serves both as decimal mark and as separator between coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/draw/draw_text.h"

using namespace vm;
using namespace vm::draw;

TEST(DrawNum, ReadsCommaAndPointRefusesTheRest) {
    // Infinity and NaN are refused by name, and 1e999 because it overflows a double. A comma and a
    // point together are ambiguous, so that is refused too.
    struct Case {
        const char* text;
        std::optional<double> want;
    } cases[] = {
        {"2,5", 2.5}, {" 2.5 ", 2.5}, {"-3", -3.0}, {"1e3", 1000.0}, {"+4", 4.0},
        {"1,000.5", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"-infinity", std::nullopt}, {"1e999", std::nullopt}, {"1_000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(_num(c.text), c.want) << c.text;
}

TEST(DrawParsePoint, FormsAndRefusals) {
    // A semicolon frees the comma to be a decimal mark, so "12,5;40" is (12.5, 40), while
    // "12,5,40" could be split two ways and is refused. Empty pieces between commas are skipped.
    // The @ form needs a base point.
    struct Case {
        const char* text;
        std::optional<Pt> base;
        std::optional<Pt> want;
    } cases[] = {
        {"12,5;40", {}, Pt{12.5, 40}},
        {"12.5,40", {}, Pt{12.5, 40}},
        {"12,5,40", {}, std::nullopt},
        {"@10,0", Pt{5, 5}, Pt{15, 5}},
        {"@10,0", {}, std::nullopt},
        {"3 , 4", {}, Pt{3, 4}},
        {"1,,2", {}, Pt{1, 2}},
        {",3,4", {}, Pt{3, 4}},
        {"10<", {}, std::nullopt},
        {"<30", {}, std::nullopt},
        {"inf,3", {}, std::nullopt},
        {"3;nan", {}, std::nullopt},
        {"1e999<0", {}, std::nullopt},
        {"a,b", {}, std::nullopt},
        {"5", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_point(c.text, c.base), c.want) << c.text;
}

TEST(DrawParsePoint, PolarWithAndWithoutAt) {
    auto p = parse_point("10<90", std::nullopt);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 0, 1e-12);
    EXPECT_NEAR(p->y, 10, 1e-12);
    p = parse_point("@10<90", Pt{1, 1});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 1, 1e-12);
    EXPECT_NEAR(p->y, 11, 1e-12);
    // Polar input is relative to the base with or without @; lacking a base, it is measured from
    // the origin.
    auto a = parse_point("@50<30", Pt{2, 3});
    auto b = parse_point("50<30", Pt{2, 3});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    p = parse_point("-10<0", Pt{0, 0});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, -10, 1e-12);
    p = parse_point("2,5<90", std::nullopt);  // decimal comma in the length
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->y, 2.5, 1e-12);
}

TEST(DrawOptNum, LetterRunAndShortNumber) {
    using R = std::optional<std::pair<std::string, double>>;
    // The number is deliberately narrower than a general one: a minus is allowed, a plus or an
    // exponent is not. The whole run of letters must match a listed option, so RF5 fails although
    // R and F are both listed.
    struct Case {
        const char* text;
        R want;
    } cases[] = {
        {"R5", R{{"R", 5}}}, {"R 2,5", R{{"R", 2.5}}}, {"R.5", R{{"R", 0.5}}}, {"R5.", R{{"R", 5}}},
        {"K-30", R{{"K", -30}}}, {"R2,5", R{{"R", 2.5}}}, {"R+5", std::nullopt}, {"R1E3", std::nullopt},
        {"RF5", std::nullopt}, {"R", std::nullopt}, {"X5", std::nullopt}, {"R-.5", R{{"R", -0.5}}},
        {"RINF", std::nullopt}, {"5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(_opt_num(c.text, {"R", "F", "K"}), c.want) << c.text;
    // This letter takes two bytes in UTF-8, so the letter run cannot be cut byte by byte.
    EXPECT_EQ(_opt_num("Ł5", {"Ł"}), (R{{"Ł", 5}}));
}

TEST(DrawDims, PairWithOneX) {
    using R = std::optional<std::pair<double, double>>;
    EXPECT_EQ(_dims("30x10"), (R{{30, 10}}));
    EXPECT_EQ(_dims("30×10"), (R{{30, 10}}));
    EXPECT_EQ(_dims("30 * 10"), (R{{30, 10}}));
    EXPECT_EQ(_dims("30,5X10"), (R{{30.5, 10}}));
    // The sign is passed through, so callers have to reject negative sizes themselves.
    EXPECT_EQ(_dims("-3x2"), (R{{-3, 2}}));
    EXPECT_EQ(_dims("30x10x2"), std::nullopt);
    EXPECT_EQ(_dims("30x"), std::nullopt);
    EXPECT_EQ(_dims("infx2"), std::nullopt);
}

TEST(DrawFmt, TwoDecimalsOfTheStoredValue) {
    // Rounding works on the binary value: 2.675 is stored slightly below and gives 2,67, while
    // 12.345 is stored slightly above and gives 12,35. The exact tie 0.125 goes to the even digit.
    // Trailing zeros and a minus before zero are dropped.
    struct Case {
        double v;
        const char* want;
    } cases[] = {
        {12.345, "12,35"}, {2.675, "2,67"}, {0.125, "0,12"}, {100, "100"}, {2.5, "2,5"}, {-0.004, "0"},
        {-0.001, "0"},     {1.005, "1"},    {1234567.891, "1234567,89"}, {-2.5, "-2,5"}, {0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(_fmt(c.v), c.want) << c.v;
}

TEST(DrawCase, PolishLetters) {
    EXPECT_EQ(upper_pl("łuk ąż"), "ŁUK ĄŻ");
    EXPECT_EQ(lower_pl("Ø ŚRODEK"), "ø środek");
}
