#include <gtest/gtest.h>

#include <string>

#include "core/utf8.h"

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
