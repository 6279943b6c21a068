// The expression calculator: values, every error message, formatting and
// the expansion of "=" entries into command text.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include "engine/calculator.h"

using namespace vm;

namespace {

std::string error_of(const std::string& text, std::optional<double> ans = std::nullopt) {
    try {
        const double v = calc::evaluate(text, ans);
        return "value " + calc::fmt(v);
    } catch (const calc::CalcError& e) {
        return e.what();
    }
}

TEST(Calculator, Values) {
    struct Case {
        const char* text;
        double want;
    };
    const Case cases[] = {
        {"-2^2", -4},          {"2^3^2", 512},         {"(-2)^2", 4},          {"2^-1", 0.5},
        {"2^-3^2", std::pow(2.0, -9.0)},               {"2^64", std::pow(2.0, 64.0)},
        {"-2*3", -6},          {"--2", 2},             {"+-+2", -2},           {"2**3", 8},
        {"12,5*4", 50},        {"=12.5*4", 50},        {"  =1+2  ", 3},        {",5+5,", 5.5},
        {"1e-3*1000", 1},      {"1E3", 1000},          {"7//2", 3},            {"-7//2", -4},
        {"7//-2", -4},         {"-7%3", 2},            {"7%-3", -2},           {"7,5%2", 1.5},
        {"1+2*3-4/2", 5},      {"(1+2)*3", 9},         {"10-2-3", 5},          {"64/4/2", 8},
        {"Ø10*2", 20},         {"3×4", 12},            {"3·4", 12},            {"12÷4", 3},
        {"pi", std::numbers::pi}, {"PI", std::numbers::pi}, {"e", std::numbers::e},
        {"sqrt(16)", 4},       {"PIERW(2,25)", 1.5},   {"abs(-3)", 3},         {"round(2,5)", 2},
        {"round(3,5)", 4},     {"zaokr(-2,5)", -2},    {"floor(-1,5)", -2},    {"ceil(1,2)", 2},
        {"min(3;7)", 3},       {"max(3;7;5)", 7},      {"min(4;-1;2)", -1},    {"hypot(3;4)", 5},
        {"hypot()", 0},        {"hypot(2)", 2},        {"ln(8;2)", 3},         {"ln(e)", 1},
        {"log(1000)", 3},      {"exp(0)", 1},          {"deg(pi)", 180},       {"rad(180)", std::numbers::pi},
        {"atan(1)", 45},       {"ARCTG(1)", 45},       {"asin(1)", 90},        {"acos(0)", 90},
        {"atan2(1;-1)", 135},  {"atan2(-1;-1)", -135}, {"sqrt((((4))))", 2},
        {"sqrt(4;)", 2},       {"1e-400", 0},          {"(-8)^(1/1)", -8},     {"0^0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            EXPECT_NEAR(calc::evaluate(c.text), c.want, 1e-12 * std::max(1.0, std::fabs(c.want)));
        } catch (const calc::CalcError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Values as the user sees them.
TEST(Calculator, ShownValues) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"sin(30)", "0,5"},         {"SIN(30)", "0,5"},      {"cos(60)", "0,5"},   {"tg(45)", "1"},
        {"atan2(3;4)", "36,869898"}, {"1/3", "0,333333"},    {"2", "2"},           {"-0,0000001", "0"},
        {"1242/3", "414"},          {"10/4", "2,5"},         {"-1/3", "-0,333333"},
    };
    for (const Case& c : cases) EXPECT_EQ(calc::fmt(calc::evaluate(c.text)), c.shown) << c.text;
}

// The documented examples, each as the user sees it: the value through fmt,
// or the message. Large values stay whole: 2^64 is accepted and shown in
// fixed notation.
TEST(Calculator, DocumentedExamples) {
    const std::string digits301(301, '7');
    std::string carets = "2";
    for (int i = 0; i < 100; ++i) carets += "^2";
    const std::pair<std::string, std::string> cases[] = {
        {"-2^2", "value -4"},
        {"2^3^2", "value 512"},
        {"(-2)^2", "value 4"},
        {"2^-1", "value 0,5"},
        {"2^64", "value 18446744073709551616"},
        {"-2^64", "value -18446744073709551616"},
        {"2^65", "Za duża potęga."},
        {"12,5*4", "value 50"},
        {"7//2", "value 3"},
        {"-7//2", "value -4"},
        {"-7%3", "value 2"},
        {"7%-3", "value -2"},
        {"1,5;2", "Niedozwolony element w „1,5;2”."},
        {"sin(30)", "value 0,5"},
        {"SIN(30)", "value 0,5"},
        {"atan2(3;4)", "value 36,869898"},
        {"PI", "value 3,141593"},
        {"min(3;7)", "value 3"},
        {"min(3)", "Nie da się policzyć: funkcja min przyjmuje co najmniej dwa argumenty"},
        {"round(2,567;2)", "Nie da się policzyć: funkcja round przyjmuje jeden argument"},
        {"round(2,5)", "value 2"},
        {"round(3,5)", "value 4"},
        {"ln(8;2)", "value 3"},
        {"1/0", "Dzielenie przez zero."},
        {"5%0", "Dzielenie przez zero."},
        {"0^-1", "Dzielenie przez zero."},
        {"ans+1", "Nie ma jeszcze poprzedniego wyniku (ans)."},
        {"=", "Puste wyrażenie."},
        {"==5", "Błąd w wyrażeniu „==5”."},
        {"2pi", "Błąd w wyrażeniu „2pi”."},
        {digits301, "Za długie wyrażenie."},
        {carets, "Za długie wyrażenie."},
        {"1e308*10", "Wynik nie jest liczbą skończoną."},
        {"Ø10*2", "value 20"},
        {"1/3", "value 0,333333"},
        {"2", "value 2"},
        {"-0,0000001", "value 0"},
        {"10^15", "value 1000000000000000"},
    };
    for (const auto& [entry, seen] : cases) EXPECT_EQ(error_of(entry), seen) << entry.substr(0, 40);
    EXPECT_EQ(calc::fmt_input(1.0 / 3), "0.333333");
    EXPECT_EQ(calc::fmt(1e15, 6), "1000000000000000");
    EXPECT_EQ(calc::expand("=2^64").text, "18446744073709551616");
    EXPECT_EQ(calc::expand("@=2^64;-2^64").text, "@18446744073709551616;-18446744073709551616");
}

TEST(Calculator, PreviousResult) {
    EXPECT_EQ(calc::evaluate("ans+1", 2.0), 3.0);
    EXPECT_EQ(calc::evaluate("ANS*ans", -3.0), 9.0);
    EXPECT_EQ(error_of("ans+1"), "Nie ma jeszcze poprzedniego wyniku (ans).");
}

TEST(Calculator, Errors) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string digits301(301, '7');
    std::string carets = "2";
    for (int i = 0; i < 100; ++i) carets += "^2";  // 201 characters, 301 once prepared
    const Case cases[] = {
        {"=", "Puste wyrażenie."},
        {"", "Puste wyrażenie."},
        {"  =  ", "Puste wyrażenie."},
        {"==5", "Błąd w wyrażeniu „==5”."},
        {"2pi", "Błąd w wyrażeniu „2pi”."},
        {" =2 pi ", "Błąd w wyrażeniu „=2 pi”."},
        {"1+", "Błąd w wyrażeniu „1+”."},
        {"(1+2", "Błąd w wyrażeniu „(1+2”."},
        {"1.2.3", "Błąd w wyrażeniu „1.2.3”."},
        {"0x10", "Błąd w wyrażeniu „0x10”."},
        {"1e", "Błąd w wyrażeniu „1e”."},
        {"1<2", "Błąd w wyrażeniu „1<2”."},
        {"'a'", "Błąd w wyrażeniu „'a'”."},
        {"inf", "Nieznana nazwa „inf”."},
        {"nan", "Nieznana nazwa „nan”."},
        {"-inf+1", "Nieznana nazwa „inf”."},
        {"Xyz+1", "Nieznana nazwa „Xyz”."},
        {"ąę", "Nieznana nazwa „ąę”."},
        {"foo(1)", "Nieznana funkcja „foo”."},
        {"Pi(2)", "Nieznana funkcja „Pi”."},
        {"1,5;2", "Niedozwolony element w „1,5;2”."},
        {"=1;2", "Niedozwolony element w „=1;2”."},
        {"(1;2)", "Niedozwolony element w „(1;2)”."},
        {"1;", "Niedozwolony element w „1;”."},
        {"()", "Niedozwolony element w „()”."},
        {"sqrt(x=4)", "Niedozwolony element w „sqrt(x=4)”."},
        {"(sqrt)(4)", "value 2"},  // parentheses around a name keep it a name
        {"sqrt(4)(2)", "Niedozwolony element w „sqrt(4)(2)”."},
        {"1/0", "Dzielenie przez zero."},
        {"5%0", "Dzielenie przez zero."},
        {"5//0", "Dzielenie przez zero."},
        {"0^-1", "Dzielenie przez zero."},
        {"ln(8;1)", "Dzielenie przez zero."},
        {"1/0+foo", "Dzielenie przez zero."},  // the left operand first
        {"foo+1/0", "Nieznana nazwa „foo”."},
        {"2^65", "Za duża potęga."},
        {"1^65", "Za duża potęga."},
        {"2^-65", "Za duża potęga."},
        {"1e308*10", "Wynik nie jest liczbą skończoną."},
        {"1e400", "Wynik nie jest liczbą skończoną."},
        {"1e308*10-1e308*10", "Wynik nie jest liczbą skończoną."},
        {"hypot(1e308*10;0)", "Wynik nie jest liczbą skończoną."},
        {"(-2)^(1e400*0)", "Wynik nie jest liczbą skończoną."},  // a NaN exponent is no fraction
        {"sqrt(-1)", "Nie da się policzyć: argument poza dziedziną funkcji sqrt"},
        {"asin(2)", "Nie da się policzyć: argument poza dziedziną funkcji asin"},
        {"log(0)", "Nie da się policzyć: argument poza dziedziną funkcji log"},
        {"ln(-1)", "Nie da się policzyć: argument poza dziedziną funkcji ln"},
        {"sin(1e308*10)", "Nie da się policzyć: argument poza dziedziną funkcji sin"},
        {"floor(1e308*10)", "Nie da się policzyć: argument poza dziedziną funkcji floor"},
        {"exp(1000)", "Nie da się policzyć: wynik poza zakresem liczb"},
        {"1e300^2", "Nie da się policzyć: wynik poza zakresem liczb"},
        {"(-8)^(1/3)", "Nie da się policzyć: ujemna podstawa potęgi z wykładnikiem niecałkowitym"},
        {"sqrt(1;2)", "Nie da się policzyć: funkcja sqrt przyjmuje jeden argument"},
        {"sqrt()", "Nie da się policzyć: funkcja sqrt przyjmuje jeden argument"},
        {"min(3)", "Nie da się policzyć: funkcja min przyjmuje co najmniej dwa argumenty"},
        {"round(2,567;2)", "Nie da się policzyć: funkcja round przyjmuje jeden argument"},
        {"atan2(1)", "Nie da się policzyć: funkcja atan2 przyjmuje dwa argumenty"},
        {"ln(1;2;3)", "Nie da się policzyć: funkcja ln przyjmuje jeden albo dwa argumenty"},
        {digits301, "Za długie wyrażenie."},
        {"=" + std::string(300, '0'), "value 0"},
        {carets, "Za długie wyrażenie."},
        {std::string(120, '(') + "1" + std::string(120, ')'), "Błąd w wyrażeniu „" + std::string(120, '(') + "1" +
                                                                  std::string(120, ')') + "”."},
        {std::string(90, '(') + "1" + std::string(90, ')'), "value 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
    EXPECT_EQ(carets.size(), 201u);
}

TEST(Calculator, ErrorsAreUserErrors) {
    try {
        calc::evaluate("1/0");
        FAIL();
    } catch (const UserError& e) {
        EXPECT_STREQ(e.what(), "Dzielenie przez zero.");
    }
}

TEST(Calculator, Format) {
    struct Case {
        double v;
        int dec;
        const char* shown;
        const char* input;
    };
    const Case cases[] = {
        {1.0 / 3, 6, "0,333333", "0.333333"}, {2.0, 6, "2", "2"},          {-1e-7, 6, "0", "0"},
        {-0.0, 6, "0", "0"},                  {2.675, 2, "2,67", "2.67"},   {0.125, 2, "0,12", "0.12"},
        {1234567.5, 3, "1234567,5", "1234567.5"}, {-12.3456, 3, "-12,346", "-12.346"}, {10.0, 0, "10", "10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calc::fmt(c.v, c.dec), c.shown) << c.v;
        EXPECT_EQ(calc::fmt_input(c.v, c.dec), c.input) << c.v;
    }
}

TEST(Calculator, SplitTop) {
    using V = std::vector<std::string>;
    EXPECT_EQ(calc::split_top("1;2"), (V{"1", "2"}));
    EXPECT_EQ(calc::split_top("min(1;2);3"), (V{"min(1;2)", "3"}));
    EXPECT_EQ(calc::split_top("1);2"), (V{"1);2"}));
    EXPECT_EQ(calc::split_top(""), (V{""}));
    EXPECT_EQ(calc::split_top(";"), (V{"", ""}));
    EXPECT_EQ(calc::split_top("a,b", ','), (V{"a", "b"}));
}

TEST(Calculator, IsExpr) {
    EXPECT_TRUE(calc::is_expr("=1"));
    EXPECT_TRUE(calc::is_expr("  @=1;2"));
    EXPECT_TRUE(calc::is_expr("="));
    EXPECT_FALSE(calc::is_expr("@1;2"));
    EXPECT_FALSE(calc::is_expr("1=2"));
    EXPECT_FALSE(calc::is_expr(""));
}

TEST(Calculator, Expand) {
    struct Case {
        const char* text;
        std::optional<double> ans;
        const char* want;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"=10;20", {}, "10;20", {10, 20}},
        {"@=3*4;-2", {}, "@12;-2", {12, -2}},
        {"=hypot(3;4)", {}, "5", {5}},
        {"=1/3;0", {}, "0.333333;0", {1.0 / 3, 0}},
        {"=min(1;2);ans", 7.0, "1;7", {1, 7}},
        {" =2,5 ", {}, "2.5", {2.5}},
        // Without "=" the text stays as typed: "1,5" is then the point (1, 5).
        {"1,5", {}, "1,5", {}},
        {" L ", {}, " L ", {}},
        {"@10;0", {}, "@10;0", {}},
    };
    for (const Case& c : cases) {
        const calc::Expansion x = calc::expand(c.text, c.ans);
        EXPECT_EQ(x.text, c.want) << c.text;
        EXPECT_EQ(x.values, c.values) << c.text;
    }
    EXPECT_EQ(error_of("ignored"), "Nieznana nazwa „ignored”.");
    auto expand_error = [](const char* t) {
        try {
            calc::expand(t);
            return std::string("accepted");
        } catch (const calc::CalcError& e) {
            return std::string(e.what());
        }
    };
    EXPECT_EQ(expand_error("=1;2;3"), "Najwyżej dwie wartości: =x;y");
    EXPECT_EQ(expand_error("="), "Puste wyrażenie.");
    EXPECT_EQ(expand_error("=1;"), "Puste wyrażenie.");
    EXPECT_EQ(expand_error("=1;ans"), "Nie ma jeszcze poprzedniego wyniku (ans).");
    // Only the entry's one "=" is dropped, and a failing entry is quoted as
    // typed (trimmed), "=" and every value included.
    const std::pair<const char*, const char*> quoted[] = {
        {"==5", "Błąd w wyrażeniu „==5”."},
        {" =2pi ", "Błąd w wyrażeniu „=2pi”."},
        {"=1;=2", "Błąd w wyrażeniu „=1;=2”."},
        {"@=1;2pi", "Błąd w wyrażeniu „@=1;2pi”."},
        {"@==1", "Błąd w wyrażeniu „@==1”."},
        {"=sqrt(x=4);1", "Niedozwolony element w „=sqrt(x=4);1”."},
        {"=(1;2)", "Niedozwolony element w „=(1;2)”."},
    };
    for (const auto& [entry, message] : quoted) EXPECT_EQ(expand_error(entry), message) << entry;
}

TEST(Calculator, SheetMassAndMaterials) {
    EXPECT_NEAR(calc::mass_kg(10'000, 2, 7.85), 0.157, 1e-15);
    ASSERT_EQ(calc::MATERIALS.size(), 5u);
    EXPECT_EQ(calc::MATERIALS[0].name, "Stal");
    EXPECT_EQ(calc::MATERIALS[0].density, 7.85);
    EXPECT_EQ(calc::MATERIALS[3].name, "Mosiądz");
    EXPECT_EQ(calc::MATERIALS[4].density, 8.96);
}

}  // namespace
