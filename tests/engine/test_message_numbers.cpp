// No message prints a number of more than 15 significant digits: every
// number format that writes into messages switches to exponent form where
// fixed notation would spell out hundreds of digits; ordinary values keep
// their formats. The calculator is no message: its answer is every digit.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "core/analysis/measure_fmt.h"
#include "core/geom/num.h"
#include "core/model/dimstyle.h"
#include "engine/calculator.h"
#include "engine/draw/draw_text.h"
#include "engine/xform/xf_text.h"

namespace vm {
namespace {

TEST(MessageNumbers, NoFormatSpellsOutMoreThan15Digits) {
    const struct {
        const char* name;
        std::function<std::string(double)> fmt;
        std::string plain;  // the format of 1234.5
    } formats[] = {
        {"num::shown", [](double v) { return num::shown(v, 3); }, "1234,5"},
        {"analysis::fmt", [](double v) { return analysis::fmt(v); }, "1\u00A0234,50"},
        {"analysis::ftrim", [](double v) { return analysis::ftrim(v); }, "1\u00A0234,5"},
        {"dimstyle::fmt_value", [](double v) { return dimstyle::fmt_value(v); }, "1234,5"},
        {"draw::_fmt", [](double v) { return draw::_fmt(v); }, "1234,5"},
        {"xform::two", [](double v) { return xform::two(v); }, "1234,50"},
    };
    const std::regex long_run("[0-9]{16,}");
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.fmt(1234.5), f.plain);
        for (const double v : {1e15, 1.7976931348623157e308, -1e308, 123456789012345678.0, -1.25e20}) {
            const std::string s = f.fmt(v);
            EXPECT_FALSE(std::regex_search(s, long_run)) << s;
            EXPECT_LE(s.size(), 24u) << s;
        }
        EXPECT_EQ(f.fmt(-1.25e20), "-1,25e+20");
        EXPECT_EQ(f.fmt(1e308), "1e+308");
    }
    // Just below the switch a value keeps fixed notation (15 digits).
    EXPECT_EQ(num::shown(999999999999999.0, 3), "999999999999999");
}

// The calculator's formats and the one they share with messages write fixed
// notation at any size: 2^64 whole, never an exponent.
TEST(MessageNumbers, CalculatorWritesEveryDigit) {
    const struct {
        double v;
        const char* shown;  // calc::fmt and num::shown_fixed(v, 6)
        const char* input;  // calc::fmt_input
    } cases[] = {
        {18446744073709551616.0, "18446744073709551616", "18446744073709551616"},
        {1e15, "1000000000000000", "1000000000000000"},
        {-1.25e20, "-125000000000000000000", "-125000000000000000000"},
        {1e15 + 0.5, "1000000000000000,5", "1000000000000000.5"},
        {999999999999999.0, "999999999999999", "999999999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(calc::fmt(c.v), c.shown);
        EXPECT_EQ(num::shown_fixed(c.v, 6), c.shown);
        EXPECT_EQ(calc::fmt_input(c.v), c.input);
    }
    const std::string max = calc::fmt(1.7976931348623157e308);
    EXPECT_EQ(max.size(), 309u);
    EXPECT_EQ(max.find_first_not_of("0123456789"), std::string::npos) << max;
    EXPECT_EQ(max.substr(0, 6), "179769");
}

}  // namespace
}  // namespace vm
