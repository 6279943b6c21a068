/*
 * Pins down how dimension values and tolerances become text and are read back, how a text angle is
 * turned so that it reads well, and how a DimStyle travels through JSON. Most checks compare exact
 * strings, so a changed digit, sign or key order fails them. DEFAULT_TEXT is the shared reference
 * for the serialiser, the parser and the external probe program. updated() shows what one key does
 * to a default style, while odd_style() gives a start where keeping a value and falling back to
 * the default can be told apart. The last test asks the probe, run as a separate process, for the
 * same results as the direct calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "core/model/dimstyle.h"
#include "support/process.h"

using namespace vm;
using namespace vm::dimstyle;
using Json = vm::dimstyle::Json;

namespace {

// The text is compared byte for byte, so the key order, the blank after each colon and comma, and
// 3.0 instead of 3 all count. The literals are joined by the compiler, which is why the first two
// end in a blank.
const char* const DEFAULT_TEXT =
    R"({"text_h": 3.5, "arrow": 3.0, "ext_gap": 1.0, "ext_over": 2.0, "text_gap": 1.0, "decimals": 2, )"
    R"("comma": true, "arrow_kind": "closed", "text_pos": "above", "keep_zeros": false, "unit": false, )"
    R"("color_dim": null, "color_ext": null, "color_text": null, "color_center": null, "tol_h": 0.7})";

// Starts from a default style and ignores what update() returns, so a skipped value shows up as
// the field's default.
DimStyle updated(const Json& d) {
    DimStyle s;
    s.update(d);
    return s;
}

// A style with every field away from its default.
DimStyle odd_style() {
    DimStyle s;
    s.text_h = 2.5;
    s.arrow = 0.0;
    s.ext_gap = 0.625;
    s.ext_over = 100.0;
    // Small enough to need an exponent in the JSON text, where it is expected as 1e-05.
    s.text_gap = 1e-5;
    s.decimals = 0;
    s.comma = false;
    s.arrow_kind = ArrowKind::DotSmall;
    s.text_pos = TextPos::Center;
    s.keep_zeros = true;
    s.unit = true;
    s.color_dim = 1;
    // 16777216 is 2^24 and 0xC87828 is 13137960, so the JSON text has to show 29915176.
    s.color_ext = 16777216 + 0xC87828;
    s.color_text = 255;
    s.color_center = 16777216;
    // The lowest tol_h that update() takes: 0.29 is skipped in the table further down. Any lower
    // value would break the round trip.
    s.tol_h = 0.3;
    return s;
}

}  // namespace

// Ties go away from zero: 1.005 gives 1,01 and -2.5 without decimals gives -3. A value that rounds
// to zero loses its minus sign, so -0.004 becomes 0, or 0,00 when zeros are kept. Decimals outside
// 0 to 4 act like the nearest limit: 12.34567 with 7 gives 12,3457, and 2.5 with -3 gives 3.
TEST(DimStyleFormat, FmtValueCases) {
    struct Case {
        double v;
        int decimals;
        bool comma;
        bool keep;
        const char* text;
    } cases[] = {
        {10, 2, true, false, "10"},
        {2.675, 2, true, false, "2,68"},  // rounded on the decimal text, not the binary value 2.67499...
        {1.005, 2, true, false, "1,01"},
        {0.125, 2, true, false, "0,13"},
        {-0.004, 2, true, false, "0"},
        {-0.004, 2, true, true, "0,00"},
        {1234.5, 2, true, false, "1234,5"},
        {1234.5, 2, true, true, "1234,50"},
        {0.1 + 0.2, 2, true, false, "0,3"},
        {2.5, 0, true, false, "3"},
        {-2.5, 0, true, false, "-3"},
        {10, 2, true, true, "10,00"},
        {2.675, 2, false, false, "2.68"},
        {12.34567, 7, true, false, "12,3457"},
        {0.5e-4, 4, true, false, "0,0001"},
        {-0.5e-4, 4, true, false, "-0,0001"},
        {-0.4e-4, 4, true, false, "0"},
        {100, 0, true, false, "100"},
        {100, 2, true, false, "100"},
        {-1.005, 2, true, false, "-1,01"},
        {0.995, 2, true, false, "1"},
        {9.99999, 4, true, true, "10,0000"},
        {-0.0, 2, true, true, "0,00"},
        {2.5, -3, true, false, "3"},
        {1e20, 2, true, false, "1e+20"},  // from 10^15 on: 15 significant digits at most
        {1234567.891, 1, true, false, "1234567,9"},
        {1e-7, 4, false, true, "0.0000"},
    };
    // The row with 100 and no decimals guards the removal of trailing zeros: with no decimal
    // separator in the text, cutting zeros would turn 100 into 1.
    for (const Case& c : cases)
        EXPECT_EQ(fmt_value(c.v, c.decimals, c.comma, c.keep), c.text) << c.v << " @" << c.decimals;
    // With the value alone, the call falls back to two decimals and a comma.
    EXPECT_EQ(fmt_value(2.675), "2,68");
    EXPECT_EQ(fmt_value(HUGE_VAL), "inf");  // no crash and no fake number
}

// Gives the fewest decimals that show the value, up to 4: 0.015 needs 3, and 1/3 stops at the
// limit. A value that vanishes at four decimals, such as 1e-10, needs none.
TEST(DimStyleFormat, NeededDecimals) {
    const std::pair<double, int> cases[] = {{0.015, 3}, {0.1, 1}, {2, 0}, {1.0 / 3.0, 4}, {-0.25, 2},
                                            {0.12345, 4}, {1e-10, 0}, {1234.5678, 4}, {0, 0}};
    for (const auto& [v, d] : cases) EXPECT_EQ(needed_decimals(v), d) << v;
    // NaN gets the upper limit, not 0.
    EXPECT_EQ(needed_decimals(std::nan("")), 4);
}

// Unlike fmt_value, trailing zeros stay by default: 0.1 with 2 decimals gives +0,10. A deviation
// as small as 0.4e-4 counts as zero and becomes a bare 0, whereas 0.001 with 2 decimals keeps its
// sign as +0,00. Decimals stop at 4 here too, so 0.125 with 9 gives +0,1250.
TEST(DimStyleFormat, SignedDeviations) {
    struct Case {
        double v;
        int decimals;
        bool comma;
        const char* text;
    } cases[] = {
        {0.2, 1, true, "+0,2"},  {-0.1, 1, true, "-0,1"},   {0.1, 2, true, "+0,10"},   {0.4e-4, 2, true, "0"},
        {0.001, 2, true, "+0,00"}, {-0.1, 2, false, "-0.10"}, {0.5e-4, 4, true, "+0,0001"}, {0.0, 3, true, "0"},
        {-0.0, 3, true, "0"},     {0.125, 9, true, "+0,1250"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt_signed(c.v, c.decimals, c.comma), c.text) << c.v;
}

// Comma and point both work, a minus may also be U+2212 or an en dash, and ± signs are dropped
// together with blanks around the number, no-break ones included. Blank text means 0. The size
// must stay below 1e6: 999999.9 passes, while 1e6 and -1000000 are refused.
TEST(DimStyleFormat, ParseTolerances) {
    const std::pair<const char*, double> good[] = {
        {"0,1", 0.1},         {"+0.2", 0.2},        {"\u22120,05", -0.05}, {"-0,1", -0.1},
        {"- 0,1", -0.1},      {"\u00B10,1", 0.1},   {"1e3", 1000},         {"", 0.0},
        {"   ", 0.0},         {"\u20130,2", -0.2},  {"\u00A00,1\u202F", 0.1}, {"\u00B1\u00B1 0,3", 0.3},
        {"\u00B1", 0.0},      {" .5 ", 0.5},        {"5.", 5.0},           {"999999.9", 999999.9},
        {"-1E-2", -0.01},     {"\t0,25\n", 0.25},
    };
    for (const auto& [text, v] : good) {
        const auto r = parse_tol(text);
        // Has to be an ASSERT, because the next check dereferences r.
        ASSERT_TRUE(r) << text;
        EXPECT_EQ(*r, v) << text;
    }
    // The whole text must form one number, so a unit behind it is refused. A blank may follow the
    // sign, as in "- 0,1" above, but may not split the digits. The words inf and nan are refused
    // although common number parsers take them.
    for (const char* bad : {"1e6", "-1000000", "abc", "1e400", "inf", "nan", "1.2.3", "0,1 mm", ".", "+-1", "1_0",
                            "0x10", "1e", "--1", "0\t1"})
        EXPECT_FALSE(parse_tol(bad)) << bad;
    EXPECT_EQ(parse_tol(2e7), 2e7);  // a number is not read, and not checked
}

// Angles end up above -90 and up to 90, and turned says whether a half turn was needed to get
// there. 359.5 only loses a full turn and gives -0.5 unturned, while 91 becomes -89 turned. Of the
// two limits, 90 stays and -90 flips to 90; a small tolerance treats values 5e-10 beside them in
// the same way.
TEST(DimStyleFormat, ReadableTextAngles) {
    struct Case {
        double theta;
        double angle;
        bool turned;
    } cases[] = {
        {91, -89, true},     {180, 0, true},  {-90, 90, true}, {270, 90, true},       {90, 90, false},
        {359.5, -0.5, false}, {0, 0, false},  {-45, -45, false}, {90.0000000005, 90.0000000005, false},
        {-89.9999999995, 90.0000000005, true}, {450, 90, false}, {-180, 0, true},
    };
    for (const Case& c : cases) {
        const Readable r = readable(c.theta);
        // The rows at the limits differ from 90 by 5e-10, less than this tolerance, so there the
        // angle check fails only on a wrong half turn.
        EXPECT_NEAR(r.angle, c.angle, 1e-9) << c.theta;
        EXPECT_EQ(r.turned, c.turned) << c.theta;
    }
}

// The third argument of add() scales the second vector: (1, 2) - 2 * (3, 4) gives (-5, -6). A zero
// vector has no direction, so unit() returns the fallback passed as its second argument.
TEST(DimStyleFormat, VectorHelpers) {
    EXPECT_EQ(add({1, 2}, {3, 4}), (vm::Pt{4, 6}));
    EXPECT_EQ(add({1, 2}, {3, 4}, -2), (vm::Pt{-5, -6}));
    EXPECT_EQ(sub({1, 2}, {3, 5}), (vm::Pt{-2, -3}));
    EXPECT_EQ(dot({1, 2}, {3, 4}), 11);
    EXPECT_EQ(unit({3, 4}), (vm::Pt{0.6, 0.8}));
    EXPECT_EQ(unit({1e-13, 0}), (vm::Pt{1, 0}));
    EXPECT_EQ(unit({0, 0}, {0, -1}), (vm::Pt{0, -1}));
}

// from_key() respects case and gives nullopt for a text it does not know: above is a key, Above is
// not.
TEST(DimStyleTables, KeysLabelsAndDxfCodes) {
    EXPECT_EQ(label_of(DimKind::Diameter), "Średnica");
    EXPECT_EQ(from_key<DimKind>("arc"), std::nullopt);
    EXPECT_EQ(label_of(LeaderMark::None), "bez zakończenia");
    EXPECT_EQ(label_of(ArrowKind::Oblique), "Ukośna kreska (architektoniczna)");
    EXPECT_EQ(label_of(TextPos::Center), "Na linii (linia przerwana)");
    EXPECT_EQ(label_of(TolKind::None), "Brak");
    EXPECT_EQ(label_of(TolKind::Sym), "Symetryczna (±)");
    EXPECT_EQ(TOL_KINDS[5].key, "basic");
    EXPECT_EQ(from_key<TolKind>(""), TolKind::None);
    EXPECT_EQ(from_key<TolKind>("iso"), std::nullopt);
    EXPECT_EQ(from_key<TextPos>("Above"), std::nullopt);
    EXPECT_EQ(to_key(ArrowKind::DotSmall), "dot_small");
    EXPECT_EQ(dxf_arrow(ArrowKind::Closed), "");
    EXPECT_EQ(dxf_arrow(ArrowKind::DotSmall), "DOTSMALL");
    EXPECT_EQ(dxf_arrow(ArrowKind::None), "NONE");
    EXPECT_EQ(dxf_tad(TextPos::Above), 1);
    EXPECT_EQ(dxf_tad(TextPos::Center), 0);
    EXPECT_EQ(dxf_tad(TextPos::Below), 4);
    EXPECT_TRUE(tol_with_values(TolKind::Limits));
    EXPECT_FALSE(tol_with_values(TolKind::Ref));
    EXPECT_FALSE(tol_with_values(TolKind::None));
    // The key tables and the DXF tables are parallel arrays matched by index. An entry added or
    // moved in one must be added or moved in the other.
    for (std::size_t i = 0; i < ARROW_KINDS.size(); ++i) EXPECT_EQ(ARROW_KINDS[i].value, DXF_ARROWS[i].kind);
    for (std::size_t i = 0; i < TEXT_POS.size(); ++i) EXPECT_EQ(TEXT_POS[i].value, DXF_TAD[i].pos);
}

TEST(DimStyleJson, DefaultTextIsByteExact) {
    const DimStyle s;
    EXPECT_EQ(s.to_json_text(), DEFAULT_TEXT);
    // The order of the keys is checked as well. It depends on the JSON type keeping insertion
    // order, which plain nlohmann::json does not: it sorts its keys.
    std::vector<std::string> keys;
    const Json d = s.to_dict();
    for (const auto& [k, v] : d.items()) keys.push_back(k);
    EXPECT_EQ(keys, std::vector<std::string>(DimStyle::FIELDS.begin(), DimStyle::FIELDS.end()));
    // The number's type decides its text: a float is written as 3.0, an integer as 2.
    EXPECT_TRUE(s.to_dict()["arrow"].is_number_float());
    EXPECT_TRUE(s.to_dict()["decimals"].is_number_integer());
}

TEST(DimStyleJson, ChangedStyleTextAndRoundTrip) {
    const DimStyle s = odd_style();
    EXPECT_EQ(s.to_json_text(),
              R"({"text_h": 2.5, "arrow": 0.0, "ext_gap": 0.625, "ext_over": 100.0, "text_gap": 1e-05, )"
              R"("decimals": 0, "comma": false, "arrow_kind": "dot_small", "text_pos": "center", "keep_zeros": true, )"
              R"("unit": true, "color_dim": 1, "color_ext": 29915176, "color_text": 255, "color_center": 16777216, )"
              R"("tol_h": 0.3})");
    EXPECT_EQ(DimStyle::from_dict(s.to_dict()), s);
    EXPECT_EQ(DimStyle::from_json_text(s.to_json_text()), s);
    DimStyle c = s.copy();
    EXPECT_EQ(c, s);
    // Changing the copy must not reach s, whose text_h stays 2.5.
    c.text_h = 7;
    EXPECT_EQ(s.text_h, 2.5);
    EXPECT_EQ(DimStyle::from_json_text(DEFAULT_TEXT), DimStyle{});
}

// JSON has no NaN, so the size is written as null. Null is not a usable size and is skipped on
// reading, which leaves the default of 3.0; the result therefore equals a fresh style and not s.
TEST(DimStyleJson, NonFiniteSizeIsWrittenAsNullAndReadAsDefault) {
    DimStyle s;
    s.arrow = std::nan("");
    const std::string text = s.to_json_text();
    EXPECT_NE(text.find(R"("arrow": null)"), std::string::npos);
    EXPECT_EQ(DimStyle::from_json_text(text), DimStyle{});
}

// A text that is broken or holds something other than an object gives no style at all, which
// callers can tell from the default style that {} gives. Unknown keys are passed over.
TEST(DimStyleJson, ForeignTextsAreRefused) {
    EXPECT_FALSE(DimStyle::from_json_text("not json"));
    EXPECT_FALSE(DimStyle::from_json_text("[1, 2]"));
    EXPECT_FALSE(DimStyle::from_json_text(""));
    EXPECT_FALSE(DimStyle::from_json_text(R"({"text_h": 5)"));
    EXPECT_EQ(DimStyle::from_json_text("{}"), DimStyle{});
    EXPECT_EQ(DimStyle::from_json_text(R"({"text_h": 5, "other": [1]})")->text_h, 5);
    // Deeply nested input neither overflows the stack nor changes the style.
    const std::string deep = R"({"x": )" + std::string(200000, '[') + std::string(200000, ']') + "}";
    // The text is a well-formed object whose one key is unknown, so the default style is expected
    // here and not a refusal.
    EXPECT_EQ(DimStyle::from_json_text(deep), DimStyle{});
}

// Numbers out of range are treated in two ways: decimals are pulled to the nearest limit, so 9
// gives 4, while a size, tol_h or colour is skipped, so text_h 150 leaves 3.5. A plain 3.7 is cut
// to 3 for decimals, but the text "3.0" is not a whole number and is skipped.
TEST(DimStyleJson, UpdateTakesGoodValuesAndSkipsBadOnes) {
    // Each row: one key and value, the field it touches, and its text in the
    // resulting style's JSON (the default when the value is skipped).
    struct Case {
        const char* input;
        const char* field;
        const char* expect;
    } cases[] = {
        {R"({"decimals": 9})", "decimals", "4"},
        {R"({"decimals": -2})", "decimals", "0"},
        {R"({"decimals": 2.9})", "decimals", "2"},
        {R"({"decimals": 3.7})", "decimals", "3"},
        {R"({"decimals": "3"})", "decimals", "3"},
        {R"({"decimals": " 1 "})", "decimals", "1"},
        {R"({"decimals": "3.0"})", "decimals", "2"},
        {R"({"decimals": "99999999999999999999999"})", "decimals", "4"},
        {R"({"decimals": 1e300})", "decimals", "4"},
        {R"({"decimals": null})", "decimals", "2"},
        {R"({"decimals": true})", "decimals", "2"},
        {R"({"text_h": 150})", "text_h", "3.5"},
        {R"({"text_h": "abc"})", "text_h", "3.5"},
        {R"({"text_h": "5.5"})", "text_h", "5.5"},
        {R"({"text_h": "3,5"})", "text_h", "3.5"},
        {R"({"text_h": 0})", "text_h", "0.0"},
        {R"({"text_h": 100})", "text_h", "100.0"},
        {R"({"text_h": -1})", "text_h", "3.5"},
        {R"({"text_h": "inf"})", "text_h", "3.5"},
        {R"({"text_h": false})", "text_h", "3.5"},
        {R"({"arrow": 2})", "arrow", "2.0"},
        {R"({"ext_gap": 0.5})", "ext_gap", "0.5"},
        {R"({"ext_over": [1]})", "ext_over", "2.0"},
        {R"({"text_gap": 0.75})", "text_gap", "0.75"},
        {R"({"tol_h": 1.2})", "tol_h", "0.7"},
        {R"({"tol_h": 0.29})", "tol_h", "0.7"},
        {R"({"tol_h": 0.3})", "tol_h", "0.3"},
        {R"({"tol_h": 1.0000000001})", "tol_h", "1.0000000001"},
        {R"({"tol_h": "0.5"})", "tol_h", "0.5"},
        {R"({"color_dim": 300})", "color_dim", "null"},
        {R"({"color_dim": 0})", "color_dim", "null"},
        {R"({"color_dim": -1})", "color_dim", "null"},
        {R"({"color_dim": "3"})", "color_dim", "3"},
        {R"({"color_dim": 3.7})", "color_dim", "3"},
        {R"({"color_dim": 33554431})", "color_dim", "33554431"},
        {R"({"color_dim": 33554432})", "color_dim", "null"},
        {R"({"color_ext": "abc"})", "color_ext", "null"},
        {R"({"color_text": 5})", "color_text", "5"},
        {R"({"color_center": 2})", "color_center", "2"},
        {R"({"comma": "TAK"})", "comma", "true"},
        {R"({"comma": "nie"})", "comma", "false"},
        {R"({"comma": "True"})", "comma", "true"},
        {R"({"comma": "1"})", "comma", "true"},
        {R"({"comma": "yes"})", "comma", "false"},
        {R"({"comma": 0})", "comma", "false"},
        {R"({"comma": null})", "comma", "false"},
        {R"({"comma": []})", "comma", "false"},
        {R"({"comma": "0"})", "comma", "false"},
        {R"({"keep_zeros": 2})", "keep_zeros", "true"},
        {R"({"keep_zeros": "tak"})", "keep_zeros", "true"},
        {R"({"unit": [0]})", "unit", "true"},
        {R"({"unit": ""})", "unit", "false"},
        {R"({"arrow_kind": "arrow"})", "arrow_kind", "\"closed\""},
        {R"({"arrow_kind": "dot"})", "arrow_kind", "\"dot\""},
        {R"({"arrow_kind": 5})", "arrow_kind", "\"closed\""},
        {R"({"text_pos": "below"})", "text_pos", "\"below\""},
        {R"({"text_pos": "Below"})", "text_pos", "\"above\""},
    };
    // The default of comma is true, so its false rows prove that the value was read and not
    // skipped: null, an empty list and a word like yes all switch it off.
    for (const Case& c : cases) {
        const DimStyle s = updated(Json::parse(c.input));
        // dump() puts quotes around text, which is why the expected enum keys carry their own.
        EXPECT_EQ(s.to_dict()[c.field].dump(), c.expect) << c.input;
    }
}

// Starting from odd_style() tells a kept value from a reset one: the unreadable text_h must leave
// 2.5, not 3.5.
TEST(DimStyleJson, UpdateKeepsCurrentValuesNotDefaults) {
    DimStyle s = odd_style();
    s.update(Json::parse(
        R"({"text_h": "x", "decimals": "y", "comma": "nie", "arrow_kind": "?", "color_dim": "None", "color_ext": "z", "tol_h": 5})"));
    DimStyle expect = odd_style();
    // The text None clears a colour, whereas z is unreadable and leaves color_ext as it was.
    expect.color_dim = std::nullopt;
    EXPECT_EQ(s, expect);
    // Colours are cleared by null and by an empty text.
    s.update(Json::parse(R"({"color_ext": null, "color_text": ""})"));
    EXPECT_FALSE(s.color_ext);
    EXPECT_FALSE(s.color_text);
    EXPECT_EQ(s.color_center, 16777216);
}

// from_dict() answers null or an array with a default style, while update() returns false for
// anything but an object and leaves the style untouched. An empty object changes nothing yet
// counts as success.
TEST(DimStyleJson, FromDictStartsFromTheDefault) {
    DimStyle three;
    three.decimals = 3;
    EXPECT_EQ(DimStyle::from_dict(Json{{"decimals", 3}}), three);
    EXPECT_EQ(DimStyle::from_dict(Json(nullptr)), DimStyle{});
    EXPECT_EQ(DimStyle::from_dict(Json::array({1, 2})), DimStyle{});
    DimStyle s = odd_style();
    EXPECT_FALSE(s.update(Json::array({1})));
    EXPECT_FALSE(s.update(Json("text")));
    EXPECT_EQ(s, odd_style());
    EXPECT_TRUE(s.update(Json::object()));
}

TEST(DimStyleJson, StyleFormatsWithItsSettings) {
    DimStyle s;
    EXPECT_EQ(s.fmt(2.675), "2,68");
    s.decimals = 3;
    s.keep_zeros = true;
    s.comma = false;
    EXPECT_EQ(s.fmt(10), "10.000");
    // Written directly, the field escapes the limit that update() applies, so formatting has to
    // apply it again: 1.23456 comes out with four decimals.
    s.decimals = 9;
    EXPECT_EQ(s.fmt(1.23456), "1.2346");
}

// The commands pass through a shell, hence the single quotes around the JSON arguments.
TEST(DimStyleProbe, PrintsAndChecksFromOutside) {
    using vm::test::probe;
    using vm::test::run;
    auto r = run(probe() + " dimstyle default");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string(DEFAULT_TEXT) + "\n");
    r = run(probe() + " dimstyle check '{\"decimals\": 9, \"color_dim\": 300, \"comma\": \"TAK\"}'");
    ASSERT_EQ(r.code, 0);
    // Only decimals differs from the default: colour 300 is skipped, and TAK switches on a comma
    // that is on already.
    DimStyle expect;
    expect.decimals = 4;
    EXPECT_EQ(DimStyle::from_json_text(r.out), expect);
    // Exit code 2 reports a text that is no style; an unknown subcommand, at the end of this test,
    // gives 1.
    EXPECT_EQ(run("echo '[1]' | " + probe() + " dimstyle check - 2>/dev/null").code, 2);

    // Returns the result member of the JSON that one subcommand prints. A bad exit code is
    // recorded but does not stop the helper, so parse() then throws if the output is not JSON.
    auto result = [&](const std::string& args) {
        auto out = run(probe() + " dimstyle " + args);
        EXPECT_EQ(out.code, 0) << args;
        return nlohmann::json::parse(out.out)["result"];
    };
    EXPECT_EQ(result("fmt_value 2.675"), "2,68");
    EXPECT_EQ(result("fmt_value -0.004 --keep-zeros"), "0,00");
    EXPECT_EQ(result("fmt_value 2.5 --decimals 0 --point"), "3");
    EXPECT_EQ(result("fmt_value 2.675 --style '{\"comma\": false}'"), "2.68");
    EXPECT_EQ(result("fmt_signed 0.1 --decimals 2"), "+0,10");
    EXPECT_EQ(result("needed_decimals 0.015"), 3);
    // The sign is U+2212 and not a hyphen, so this also checks that UTF-8 arguments arrive intact.
    EXPECT_EQ(result("parse_tol '−0,05'"), -0.05);
    // A refused tolerance is an ordinary answer: the exit code is still 0 and the result is null.
    EXPECT_TRUE(result("parse_tol 1e6").is_null());
    EXPECT_EQ(result("readable 91")["turned"], true);
    EXPECT_EQ(result("tables")["TOL_KINDS"][1][1], "Symetryczna (±)");
    EXPECT_EQ(run(probe() + " dimstyle no_such 2>/dev/null").code, 1);
}
