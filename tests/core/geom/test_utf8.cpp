#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/geom/utf8.h"

using namespace vm;

TEST(Utf8, DecodeCodePointsAndMalformedBytes) {
    const std::string s = "aŁ€😀\xff" "b";
    std::size_t i = 0;
    EXPECT_EQ(utf8::decode(s, i), U'a');
    EXPECT_EQ(utf8::decode(s, i), U'Ł');
    EXPECT_EQ(utf8::decode(s, i), U'€');
    EXPECT_EQ(utf8::decode(s, i), U'😀');
    EXPECT_EQ(utf8::decode(s, i), char32_t(0xFFFD));
    EXPECT_EQ(utf8::decode(s, i), U'b');
    EXPECT_EQ(i, s.size());
    const std::string cut = "\xc5";  // a lead byte without its continuation
    i = 0;
    EXPECT_EQ(utf8::decode(cut, i), char32_t(0xFFFD));
    EXPECT_EQ(i, 1u);
}

TEST(Utf8, LettersAndDigitsOfAnyScript) {
    for (char32_t c : {U'a', U'Z', U'0', U'ł', U'Ż', U'ß', U'Ω', U'Ж', U'あ', U'漢', U'٣', U'²'}) EXPECT_TRUE(utf8::is_alnum(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U' ', U'_', U'-', U'/', U'±', U'×', U'°', U'€', char32_t(0xA0), U'😀'}) EXPECT_FALSE(utf8::is_alnum(c)) << static_cast<unsigned>(c);
}

TEST(Utf8, LengthPrefixAndLinesCountCodePoints) {
    struct Case {
        std::string s;
        std::size_t length;
        std::size_t prefix2_bytes;
    } cases[] = {
        {"", 0, 0},
        {"Ø20", 3, 3},           // Ø is two bytes, one character
        {"łąka", 4, 4},
        {"€x", 2, 4},
        {"😀😀😀", 3, 8},
        {"a\xff" "b", 3, 2},     // a malformed byte counts as one character
        {"\xc5", 1, 1},          // a lead byte without its continuation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::length(c.s), c.length) << c.s;
        EXPECT_EQ(utf8::prefix(c.s, 2).size(), c.prefix2_bytes) << c.s;
    }
    EXPECT_EQ(utf8::lines(""), (std::vector<std::string_view>{""}));
    EXPECT_EQ(utf8::lines("a\n\nb"), (std::vector<std::string_view>{"a", "", "b"}));
    EXPECT_EQ(utf8::lines("a\n"), (std::vector<std::string_view>{"a", ""}));
}

// A start that fits a number of bytes never ends inside a character.
TEST(Utf8, HeadBytesCutsAtACharactersEnd) {
    struct Case {
        std::string s;
        std::size_t bytes;
        std::string head;
    } cases[] = {
        {"łąka", 10, "łąka"},  // short enough: whole
        {"łąka", 6, "łąka"},   // exactly its size
        {"łąka", 4, "łą"},     // at a character's end
        {"łąka", 3, "ł"},      // inside "ą": back to its start
        {"ab😀", 5, "ab"},      // inside a four-byte character
        {"ab😀", 6, "ab😀"},     // at its end
        {"😀", 3, ""},          // nothing fits
        {"abc", 0, ""},        // nothing asked
    };
    for (const auto& c : cases) EXPECT_EQ(utf8::head_bytes(c.s, c.bytes), c.head) << c.s << " " << c.bytes;
}

TEST(Utf8, PrintableTextIsValidUtf8OnOneLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"LINE", "LINE"},
        {"ŻÓŁW Ø", "ŻÓŁW Ø"},
        {std::string("A\0B", 3), "A\uFFFDB"},  // NUL
        {"a\tb\nc\r\x7F", "a\uFFFDb\uFFFDc\uFFFD\uFFFD"},
        {"\xFF\xFEx", "\uFFFD\uFFFDx"},                // not UTF-8
        {"\xC0\xAF", "\uFFFD"},                          // overlong "/"
        {"\xED\xA0\x80", "\uFFFD"},                      // a surrogate
        {"\xF4\x90\x80\x80", "\uFFFD"},                  // beyond U+10FFFF
        {"\xC2\x85", "\uFFFD"},                          // a C1 control (next line)
        {"\xC5", "\uFFFD"},                              // cut short
        {"\uFFFD\U0001F600", "\uFFFD\U0001F600"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(utf8::printable(in), out) << in;
}

TEST(Utf8, ValidIsWhatJsonAndTheToolkitTake) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"/rys/żółw „A”.dxf", true},
        {std::string("a\0b\n", 4), true},  // controls are text
        {"\uFFFD\U0001F600", true},
        {"/rys/\xB3\xF3\x64\xBC.dxf", false},  // Latin-2 "łódź" (\x64 is the d)
        {"\xC0\xAF", false},                // overlong "/"
        {"\xED\xA0\x80", false},            // a surrogate
        {"\xF4\x90\x80\x80", false},        // beyond U+10FFFF
        {"\xC5", false},                    // cut short
        {"\xE2\x82", false},                // cut short, three bytes
        {"\x80", false},                    // a continuation alone
    };
    for (const auto& [in, valid] : cases) EXPECT_EQ(utf8::is_valid(in), valid) << in;
}

TEST(Utf8, LowerCaseOfPolishAndOtherLetters) {
    const std::pair<std::string, std::string> cases[] = {
        {"OKRĄG Ctrl+S", "okrąg ctrl+s"}, {"ĄĆĘŁŃÓŚŹŻ", "ąćęłńóśźż"}, {"ąćęłńóśźż", "ąćęłńóśźż"},
        {"ÀÉÖ × Ø Ÿ", "àéö × ø ÿ"},  // the multiplication sign has no case
        {"ΔΩ ЖЯ Ё", "δω жя ё"},           {"→ · ← Ø20", "→ · ← ø20"}, {"\xC5", "\uFFFD"},
        {"A\U0001F600", "a\U0001F600"},  // four bytes written back whole
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(utf8::lower(in), out) << in;
}
