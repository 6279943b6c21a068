#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/underlay.h"

using namespace vm;

TEST(Underlay, DerivedSizes) {
    Underlay u{"a.png"};
    EXPECT_DOUBLE_EQ(u.height(), 100);
    EXPECT_DOUBLE_EQ(u.mm_per_px(), 100);
    u.px_w = 0;
    EXPECT_DOUBLE_EQ(u.mm_per_px(), 100);  // treated as 1
    Underlay v{"b.png", 0, 0, 200, 400, 300};
    EXPECT_DOUBLE_EQ(v.height(), 150);
}

TEST(Underlay, RotatedCornersAndBox) {
    Underlay u{"a.png", 0, 0, 10, 2, 1, 90};
    const auto c = u.corners();
    const Pt want[4] = {{0, 0}, {0, 10}, {-5, 10}, {-5, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[i].x, want[i].x, 1e-12);
        EXPECT_NEAR(c[i].y, want[i].y, 1e-12);
    }
    const Box b = u.bbox();
    EXPECT_NEAR(b.xmin, -5, 1e-12);
    EXPECT_NEAR(b.ymax, 10, 1e-12);
    EXPECT_NEAR(b.xmax, 0, 1e-12);
}

TEST(Underlay, ContainsIncludesBorderAndCorners) {
    Underlay u{"a.png", 1, 1, 10, 2, 1, 30};
    for (const Pt& p : u.corners()) EXPECT_TRUE(u.contains(p.x, p.y));
    const auto c = u.corners();
    EXPECT_TRUE(u.contains((c[0].x + c[1].x) / 2, (c[0].y + c[1].y) / 2));
    EXPECT_FALSE(u.contains(c[0].x - 0.01, c[0].y - 0.01));
    Underlay flat{"a.png", 0, 0, 10, 2, 1};
    EXPECT_TRUE(flat.contains(10, 5));
    EXPECT_FALSE(flat.contains(10.001, 5));
}

TEST(Underlay, ScaleAboutAndState) {
    Underlay u{"a.png", 10, 10, 100, 4, 2};
    u.scale_about(0, 0, 2);
    EXPECT_EQ(u.x, 20);
    EXPECT_EQ(u.y, 20);
    EXPECT_EQ(u.width, 200);
    EXPECT_DOUBLE_EQ(u.height(), 100);
    auto back = Underlay::from_state(u.state());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, u);
    auto partial = Underlay::from_state(nlohmann::ordered_json{{"path", "x.jpg"}, {"width", 5}});
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->width, 5);
    EXPECT_EQ(partial->opacity, 0.5);
    EXPECT_FALSE(Underlay::from_state(nlohmann::ordered_json{{"width", 5}}));
    EXPECT_FALSE(Underlay::from_state(nlohmann::ordered_json{{"path", "x"}, {"x", "bad"}}));
}

TEST(Underlay, Resolution) {
    EXPECT_NEAR(dpi_width_mm(2480, 300.0), 209.97, 0.005);
    EXPECT_NEAR(dpi_width_mm(1000, std::nullopt), 264.58, 0.005);
    EXPECT_NEAR(dpi_width_mm(1000, 5.0), 264.58, 0.005);
    EXPECT_NEAR(dpi_width_mm(1000, 20000.0), 264.58, 0.005);
    EXPECT_NEAR(dpi_width_mm(1000, 0.0), 264.58, 0.005);
    EXPECT_EQ(dpi_from_dpm(11811.0), 300.0);
    EXPECT_EQ(dpi_from_dpm(3780.0), 96.0);
    EXPECT_EQ(dpi_from_dpm(2835.0), 72.0);
    EXPECT_NEAR(*dpi_from_dpm(11800.0), 299.72, 1e-9);
    EXPECT_FALSE(dpi_from_dpm(0.0));
    EXPECT_FALSE(dpi_from_dpm(-5.0));
    EXPECT_FALSE(dpi_from_dpm(std::nullopt));
}
