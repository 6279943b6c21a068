#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "core/geom/num.h"

using namespace vm::num;

TEST(Num, FmodFloorTakesTheDivisorsSign) {
    EXPECT_DOUBLE_EQ(fmod_floor(370, 360), 10);
    EXPECT_DOUBLE_EQ(fmod_floor(-10, 360), 350);
    EXPECT_DOUBLE_EQ(fmod_floor(10, -360), -350);
    EXPECT_EQ(fmod_floor(-1e-20, 360), 360);  // rounds up to the divisor, as script modulo does
    EXPECT_EQ(fmod_floor(720, 360), 0);
    EXPECT_FALSE(std::signbit(fmod_floor(-360, 360)));
}

TEST(Num, ShortestIsRoundTripAndScriptLike) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},       {0.1, "0.1"},         {-2.5, "-2.5"},   {1e-5, "1e-05"},
        {1e-4, "0.0001"},   {1e16, "1e+16"},      {1e15, "1000000000000000.0"},
        {123456.789, "123456.789"}, {-0.0, "-0.0"}, {0.0, "0.0"},    {1.5e300, "1.5e+300"},
        {2.675, "2.675"},   {1e9, "1000000000.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortest(c.v), c.text);
    EXPECT_EQ(shortest(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(shortest(std::nan("")), "nan");
    for (double v : {0.1 + 0.2, 1.0 / 3.0, 6.02214076e23, 5e-324}) EXPECT_EQ(*parse_double(shortest(v)), v);
}

TEST(Num, ShortestPlainHasNoExponent) {
    EXPECT_EQ(shortest_plain(1e5), "100000");
    EXPECT_EQ(shortest_plain(1e-5), "0.00001");
    EXPECT_EQ(shortest_plain(-12.5), "-12.5");
    EXPECT_EQ(shortest_plain(0.0), "0");
    EXPECT_EQ(shortest_plain(1e21), "1000000000000000000000");
}

TEST(Num, FixedRoundsTheBinaryValue) {
    struct Case {
        double v;
        int places;
        const char* text;
        const char* trimmed;
    } cases[] = {
        {2.675, 2, "2.67", "2.67"},   // nearest double lies below 2.675
        {2.345, 2, "2.35", "2.35"},   // nearest double lies above 2.345
        {1.005, 2, "1.00", "1"},      // below
        {0.125, 2, "0.12", "0.12"},   // exact tie: to even
        {0.375, 2, "0.38", "0.38"},
        {-0.004, 2, "-0.00", "-0"},   // the sign stays
        {0.004, 2, "0.00", "0"},
        {2.5, 2, "2.50", "2.5"},
        {1234.567, 2, "1234.57", "1234.57"},
        {999999999.999, 2, "1000000000.00", "1000000000"},
        {1e9, 0, "1000000000", "1000000000"},
        {100, 2, "100.00", "100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed(c.v, c.places), c.text) << c.v;
        EXPECT_EQ(fixed_trim(c.v, c.places), c.trimmed) << c.v;
    }
}

TEST(Num, ShownHasADecimalCommaAndNoSignedZero) {
    struct Case {
        double v;
        int places;
        bool trim;
        const char* text;
    };
    const Case cases[] = {
        {12.5, 3, true, "12,5"},          {10.0, 3, true, "10"},          {0.125, 3, true, "0,125"},
        {-0.0004, 3, true, "0"},          {-0.0, 3, true, "0"},           {-0.0004, 2, false, "0,00"},
        {-0.004, 2, false, "0,00"},       {-0.005001, 2, false, "-0,01"}, {-12.25, 3, true, "-12,25"},
        {10.0, 2, false, "10,00"},        {-100.0, 2, false, "-100,00"},  {-1e-300, 0, true, "0"},
        {1234.5678, 3, true, "1234,568"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.v, c.places, c.trim), c.text) << c.v << " " << c.places;
        EXPECT_EQ(shown_fixed(c.v, c.places, c.trim), c.text) << c.v << " " << c.places;
    }
}

// From 10^15 on shown() writes 15 significant digits with an exponent;
// shown_fixed() stays in fixed notation at any size.
TEST(Num, ShownSwitchesToExponentsWhereShownFixedDoesNot) {
    struct Case {
        double v;
        int places;
        bool trim;
        const char* shown;
        const char* fixed;
    };
    const Case cases[] = {
        {999999999999999.0, 3, true, "999999999999999", "999999999999999"},
        {1e15, 6, true, "1e+15", "1000000000000000"},
        {-1.25e20, 2, false, "-1,25e+20", "-125000000000000000000,00"},
        {18446744073709551616.0, 6, true, "1,84467440737096e+19", "18446744073709551616"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.v, c.places, c.trim), c.shown) << c.fixed;
        EXPECT_EQ(shown_fixed(c.v, c.places, c.trim), c.fixed);
    }
}

TEST(Num, GeneralNotation) {
    EXPECT_EQ(general(1e9, 3), "1e+09");
    EXPECT_EQ(general(-1234567890, 3), "-1.23e+09");
    EXPECT_EQ(general(0.5, 3), "0.5");
    EXPECT_EQ(general(123.456, 4), "123.5");
}

TEST(Num, HalfUpOnTheShortestDecimal) {
    struct Case {
        double v;
        int places;
        const char* text;
    } cases[] = {
        {2.675, 2, "2.68"},  {1.005, 2, "1.01"},  {0.125, 2, "0.13"}, {-0.004, 2, "-0.00"},
        {-2.5, 0, "-3"},     {2.5, 0, "3"},       {0.5, 0, "1"},      {1e9, 2, "1000000000.00"},
        {9.995, 2, "10.00"}, {99.95, 1, "100.0"}, {0.0001, 3, "0.000"}, {0.00049999, 3, "0.000"},
        {0.0005, 3, "0.001"}, {1e-7, 4, "0.0000"}, {123456.7, 0, "123457"}, {1.23e20, 1, "123000000000000000000.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(round_half_up_text(c.v, c.places), c.text) << c.v;
    EXPECT_DOUBLE_EQ(round_half_up(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(round_half_up(-1.005, 2), -1.01);
}

TEST(Num, HalfEvenOnTheShortestDecimal) {
    EXPECT_EQ(round_half_even_text(0.125, 2), "0.12");
    EXPECT_EQ(round_half_even_text(0.135, 2), "0.14");
    EXPECT_EQ(round_half_even_text(2.675, 2), "2.68");  // the decimal 2.675 is a tie: to even 8
    EXPECT_EQ(round_half_even_text(2.665, 2), "2.66");
    EXPECT_EQ(round_half_even_text(2.6651, 2), "2.67");
    EXPECT_EQ(round_half_even_text(-0.5, 0), "-0");
    EXPECT_EQ(round_half_even_text(1.5, 0), "2");
}

TEST(Num, RoundBinaryMatchesScriptRound) {
    EXPECT_DOUBLE_EQ(round_binary(2.675, 2), 2.67);
    EXPECT_DOUBLE_EQ(round_binary(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(round_binary(0.375, 2), 0.38);
    EXPECT_DOUBLE_EQ(round_binary(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(round_binary(3.5, 0), 4.0);
    EXPECT_DOUBLE_EQ(round_binary(1.23456789, 5), 1.23457);
}

TEST(Num, ParsersAreStrict) {
    EXPECT_EQ(*parse_double("0.5"), 0.5);
    EXPECT_EQ(*parse_double("  -1e3 "), -1000);
    EXPECT_EQ(*parse_double("+2"), 2);
    EXPECT_FALSE(parse_double("0,5"));
    EXPECT_FALSE(parse_double("1.5x"));
    EXPECT_FALSE(parse_double(""));
    EXPECT_FALSE(parse_double("+-1"));
    EXPECT_TRUE(std::isinf(*parse_double("1e999")));
    EXPECT_EQ(*parse_double("1e-999"), 0.0);
    EXPECT_TRUE(parse_double("inf"));
    EXPECT_FALSE(parse_finite("inf"));
    EXPECT_FALSE(parse_finite("nan"));
    EXPECT_FALSE(parse_finite("1e999"));
    EXPECT_EQ(*parse_int(" 42"), 42);
    EXPECT_EQ(*parse_int("-7"), -7);
    EXPECT_FALSE(parse_int("4.2"));
    EXPECT_FALSE(parse_int("99999999999999999999"));
    EXPECT_EQ(int_text(-120), "-120");
}

// Qt switches the C locale to the user's; under a Polish locale printf would
// write "0,5" and strtod would stop at the dot. The helpers must not care.
TEST(Num, IndependentOfTheCLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // scripts/install-deps.sh installs every locale (locales-all).
    ASSERT_NE(std::setlocale(LC_ALL, "pl_PL.UTF-8"), nullptr) << "pl_PL.UTF-8 locale not installed";
    EXPECT_EQ(shortest(0.5), "0.5");
    EXPECT_EQ(fixed(2.345, 2), "2.35");
    EXPECT_EQ(round_half_up_text(2.675, 2), "2.68");
    EXPECT_EQ(general(1234567890, 3), "1.23e+09");
    EXPECT_EQ(*parse_double("0.5"), 0.5);
    EXPECT_FALSE(parse_double("0,5"));
    std::setlocale(LC_ALL, saved.c_str());
}
