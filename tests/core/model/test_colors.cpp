#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/colors.h"
#include "support/process.h"

using namespace vm::colors;

TEST(Colors, TrueColourEncoding) {
    const auto c = from_rgb(200, 120, 40);
    EXPECT_EQ(c, 29915176);
    EXPECT_TRUE(is_true(c));
    EXPECT_EQ(true_int(c), 13137960);
    EXPECT_EQ(label(c), "RGB #C87828");
    EXPECT_EQ(code(c), "#C87828");
    EXPECT_EQ(hex_of(c), "#C87828");
    EXPECT_EQ(from_int(0xC87828), c);
    EXPECT_EQ(from_int(0x7FC87828), c);  // only the low 24 bits count
    EXPECT_EQ(from_rgb(256 + 200, 120, 40), c);  // components are masked
    EXPECT_EQ(*rgb(c), (Rgb{200, 120, 40}));
    // Every component keeps its two digits.
    EXPECT_EQ(hex_of(from_rgb(1, 2, 3)), "#010203");
    EXPECT_EQ(label(from_rgb(0, 0, 0)), "RGB #000000");
}

TEST(Colors, Palette) {
    EXPECT_EQ(aci_rgb(7), (Rgb{255, 255, 255}));
    EXPECT_EQ(aci_rgb(1), (Rgb{255, 0, 0}));
    EXPECT_EQ(aci_rgb(5), (Rgb{0, 0, 255}));
    EXPECT_EQ(aci_rgb(8), (Rgb{128, 128, 128}));
    EXPECT_EQ(aci_rgb(250), (Rgb{0, 0, 0}));
    EXPECT_EQ(aci_rgb(252), (Rgb{102, 102, 102}));
    EXPECT_EQ(aci_rgb(255), (Rgb{255, 255, 255}));
    EXPECT_EQ(*rgb(30), aci_rgb(30));
    EXPECT_EQ(hex_of(1), "#FF0000");
    EXPECT_FALSE(rgb(std::nullopt));
    EXPECT_FALSE(rgb(0));
    EXPECT_FALSE(rgb(256));
    EXPECT_EQ(hex_of(0), "");
}

TEST(Colors, Labels) {
    struct Case {
        Color c;
        const char* text;
    } cases[] = {
        {std::nullopt, "DuWarstwy"}, {-1, "DuWarstwy"}, {1, "Czerwony"}, {2, "Żółty"},
        {7, "Biały / czarny"},       {9, "Jasnoszary"}, {30, "Kolor 30"}, {0, "Kolor 0"},
        {256, "Kolor 256"},
    };
    for (const auto& c : cases) EXPECT_EQ(label(c.c), c.text);
    EXPECT_EQ(code(std::nullopt), "");
    EXPECT_EQ(code(30), "30");
}

TEST(Colors, Validity) {
    EXPECT_TRUE(is_valid(std::nullopt));
    EXPECT_TRUE(is_valid(1));
    EXPECT_TRUE(is_valid(255));
    EXPECT_TRUE(is_valid(TRUE_BASE));  // true black
    EXPECT_TRUE(is_valid(2 * TRUE_BASE - 1));
    EXPECT_FALSE(is_valid(0));
    EXPECT_FALSE(is_valid(256));
    EXPECT_FALSE(is_valid(-1));
    EXPECT_FALSE(is_valid(2 * TRUE_BASE));
}

TEST(Colors, NearestIndex) {
    EXPECT_EQ(nearest_aci(from_rgb(0, 0, 0)), 7);
    EXPECT_EQ(nearest_aci(from_rgb(255, 255, 255)), 7);
    EXPECT_EQ(nearest_aci(30), 30);
    EXPECT_EQ(nearest_aci(std::nullopt), std::nullopt);
    // Equal to a palette entry: the lowest index other than 7 with that colour.
    EXPECT_EQ(nearest_aci(from_rgb(255, 0, 0)), 1);  // 1 and 10 are both pure red
    EXPECT_EQ(nearest_aci(from_rgb(128, 128, 128)), 8);
    const Rgb p = aci_rgb(123);
    EXPECT_EQ(nearest_aci(from_rgb(p.r, p.g, p.b)), 123);
    // Index 250 is pure black in this palette, so a very dark colour is never
    // strictly nearer to black than to 250 and keeps the palette index.
    EXPECT_EQ(nearest_aci(from_rgb(2, 1, 1)), 250);
}

TEST(Colors, PaletteMatchesTheIndependentDxfLibrary) {
    // python3-ezdxf publishes the same standard index table: every entry agrees.
    const auto r = vm::test::run(
        "/usr/bin/python3 -c 'import json, ezdxf.colors as c; "
        "print(json.dumps([list(c.aci2rgb(i)) for i in range(1, 256)]))'");
    ASSERT_EQ(r.code, 0) << r.out;
    const auto table = nlohmann::json::parse(r.out);
    ASSERT_EQ(table.size(), 255u);
    for (int i = 1; i <= 255; ++i) {
        const auto& e = table[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(aci_rgb(i), (Rgb{e[0].get<int>(), e[1].get<int>(), e[2].get<int>()})) << i;
    }
}

TEST(Colors, NearestIndexOfEveryPaletteColour) {
    // A true colour equal to an entry: the lowest index other than 7 holding
    // that colour; pure black and white: 7.
    for (int i = 1; i <= 255; ++i) {
        const Rgb p = aci_rgb(i);
        int lowest = 0;
        for (int j = 1; j <= 255 && !lowest; ++j)
            if (j != 7 && aci_rgb(j) == p) lowest = j;
        const bool black_or_white = p == Rgb{0, 0, 0} || p == Rgb{255, 255, 255};
        EXPECT_EQ(nearest_aci(from_rgb(p.r, p.g, p.b)), black_or_white ? 7 : lowest) << i;
    }
}

TEST(Colors, NearestIndexFromManyThreads) {
    std::vector<std::thread> ts;
    std::vector<Color> results(8);
    for (int i = 0; i < 8; ++i)
        ts.emplace_back([&results, i] { results[static_cast<std::size_t>(i)] = nearest_aci(from_rgb(200, 120, 40)); });
    for (auto& t : ts) t.join();
    for (const auto& r : results) EXPECT_EQ(r, results[0]);
}

TEST(Colors, DxfAttributes) {
    const auto c = from_rgb(200, 120, 40);
    auto r2000 = dxf_attribs(c, "AC1015");
    EXPECT_EQ(r2000.color, nearest_aci(c));
    EXPECT_FALSE(r2000.true_color);
    auto r2004 = dxf_attribs(c, "AC1018");
    EXPECT_EQ(r2004.true_color, 0xC87828);
    auto r2018 = dxf_attribs(c, "AC1032");
    EXPECT_EQ(r2018.true_color, 0xC87828);
    EXPECT_EQ(r2018.color, nearest_aci(c));
    auto none = dxf_attribs(std::nullopt, "AC1032");
    EXPECT_FALSE(none.color);
    EXPECT_FALSE(none.true_color);
    EXPECT_EQ(dxf_attribs(3, "AC1009").color, 3);

    auto plain = from_dxf(5, std::nullopt, 7);
    EXPECT_EQ(plain.aci, 5);
    EXPECT_FALSE(plain.true_color);
    auto dflt = from_dxf(std::nullopt, std::nullopt, 7);
    EXPECT_EQ(dflt.aci, 7);
    auto tc = from_dxf(30, 0xC87828, 7);
    EXPECT_EQ(tc.true_color, c);
    EXPECT_EQ(tc.aci, 30);
}
