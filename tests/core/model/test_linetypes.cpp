/*
 * Checks how free-form linetype names are reduced to a few canonical keys and what is then read
 * from a key. The axis test, label and dash pattern are expected to follow the same reduction as
 * canonical, so PHANTOM2 counts as an axis and HIDDEN2 gets the dashes of HIDDEN. A missing key
 * means the line follows its layer, which is not the same as Continuous.
 */
#include <gtest/gtest.h>

#include "core/model/linetypes.h"

using namespace vm::linetypes;

TEST(Linetypes, CanonicalNames) {
    struct Case {
        std::optional<std::string> name;
        // Null, empty and ByLayer give no key, while ByBlock and the unmatched BORDER fall back to
        // Continuous.
        std::optional<std::string_view> key;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"ByLayer", std::nullopt},
        {"ByBlock", "Continuous"},
        {"CONTINUOUS", "Continuous"},
        {"center", "CENTER"},
        {"hidden", "HIDDEN"},
        {"Phantom", "PHANTOM"},
        {"dashdot2", "CENTER"},
        {"DASHED", "HIDDEN"},
        {"DOT2", "HIDDEN"},
        {"ACAD_ISO02W100", "HIDDEN"},
        {"ACAD_ISO04W100", "CENTER"},
        {"ACAD_ISO05W100", "PHANTOM"},
        {"DIVIDE", "PHANTOM"},
        {"AXIS_THIN", "CENTER"},
        {"PHANTOM_CENTER", "PHANTOM"},  // fragments in table order: PHANTOM first
        {"BORDER", "Continuous"},
    };
    for (const auto& c : cases) EXPECT_EQ(canonical(c.name), c.key) << c.name.value_or("<null>");
}

TEST(Linetypes, Axis) {
    EXPECT_TRUE(is_axis_name(std::string("ACAD_ISO04W100")));
    EXPECT_TRUE(is_axis_name(std::string("PHANTOM2")));
    EXPECT_FALSE(is_axis_name(std::string("HIDDEN")));
    EXPECT_FALSE(is_axis_name(std::nullopt));  // by layer never counts, whatever the layer has
    EXPECT_FALSE(is_axis_name(std::string("")));
}

TEST(Linetypes, PatternsAreCopies) {
    EXPECT_EQ(pattern(std::string("HIDDEN2")), (std::vector<double>{3, -1.5}));
    // Writing to the returned vector must not reach the table: the next call still starts with 9,
    // not 99.
    auto p = pattern(std::string("CENTER"));
    p[0] = 99;
    EXPECT_EQ(pattern(std::string("CENTER")), (std::vector<double>{9, -1.5, 0, -1.5}));
    EXPECT_TRUE(pattern(std::nullopt).empty());
    EXPECT_TRUE(pattern(std::string("Continuous")).empty());
}

TEST(Linetypes, LabelsAndDxfPatterns) {
    EXPECT_EQ(label(std::nullopt), "DuWarstwy");
    EXPECT_EQ(label(std::string("BYLAYER")), "DuWarstwy");
    EXPECT_EQ(label(std::string("dashdot")), "Osiowa (kreska-kropka)");
    EXPECT_EQ(label(std::string("Continuous")), "Ciągła");
    // The DXF form puts the total length first, gaps counted by their size: 3 + 1.5 = 4.5, and 9 +
    // 1.5 + 0 + 1.5 = 12.
    EXPECT_EQ(dxf_pattern("HIDDEN"), (std::vector<double>{4.5, 3, -1.5}));
    EXPECT_EQ(dxf_pattern("CENTER"), (std::vector<double>{12, 9, -1.5, 0, -1.5}));
    EXPECT_EQ(dxf_pattern("PHANTOM"), (std::vector<double>{13.5, 9, -1.5, 0, -1.5, 0, -1.5}));
    EXPECT_EQ(dxf_pattern("Continuous"), (std::vector<double>{0}));
    ASSERT_EQ(ORDER.size(), 4u);
    EXPECT_EQ(ORDER[2], "CENTER");
    EXPECT_EQ(find("PHANTOM")->description, "Phantom ____ _ _ ____ _ _ ____");
}
