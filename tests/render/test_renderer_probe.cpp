// The renderer through the probe: the small sample drawing of
// tests/render/data rendered to PNG files by `vmprobe render` and `vmprobe
// convert`, then sampled at the world points where things must show.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <QImage>
#include <QString>
#include <nlohmann/json.hpp>

#include "render/renderer.h"
#include "support/paths.h"
#include "support/pixels.h"
#include "support/process.h"

using json = nlohmann::json;
using namespace vm;

namespace {

std::string sample() { return test::source_dir() + "/tests/render/data/sample_drawing.json"; }

struct Rendered {
    QImage img;
    json info;
    QColor bg;

    // The pixel of a world point.
    QPoint px(double x, double y) const {
        const double s = info["scale"];
        return {static_cast<int>(std::floor((x - info["view"][0].get<double>()) * s)),
                static_cast<int>(std::floor((info["view"][3].get<double>() - y) * s))};
    }
    QColor at(double x, double y) const { return img.pixelColor(px(x, y)); }
    // Whether a pixel within `r` of the world point has this colour.
    bool near(double x, double y, const QColor& c, int r = 1) const {
        const QPoint p = px(x, y);
        return test::color_near(img, p.x(), p.y(), c, r);
    }
    bool ink(int x, int y) const { return test::is_ink(img, x, y, bg); }
};

Rendered render(const std::string& bg, const std::string& extra = "", const std::string& command = "render") {
    // One file per test and background: the tests run in parallel.
    const std::string out = test::binary_dir() + "/render_sample_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + bg + ".png";
    const test::Ran r = test::run(test::probe() + " " + command + " " + sample() + " " + out +
                                  " --size 960x600 --no-aa --bg " + bg + " " + extra + " 2>/dev/null");
    EXPECT_EQ(r.code, 0) << r.out;
    Rendered got;
    got.info = json::parse(r.out);
    got.img = QImage(QString::fromStdString(out));
    got.bg = bg == "white" ? QColor(255, 255, 255) : QColor(0, 0, 0);
    EXPECT_EQ(got.img.width(), 960);
    EXPECT_EQ(got.img.height(), 600);
    return got;
}

}  // namespace

TEST(RendererProbe, HatchLiesUnderTheLineThatCrossesIt) {
    for (const char* bg : {"white", "black"}) {
        const Rendered r = render(bg);
        const bool dark = std::string(bg) == "black";
        // The hatch (10..50 square, colour 8) comes last in the file, the line
        // (0, 30)-(60, 30) before it; hatches always go under, so the line
        // shows where both are.
        EXPECT_TRUE(r.near(30, 30, aci_color(7, dark))) << bg;
        EXPECT_TRUE(test::near_color(r.at(30, 20), aci_color(8, dark))) << bg;
        EXPECT_TRUE(test::near_color(r.at(30, 40), aci_color(8, dark))) << bg;
    }
}

TEST(RendererProbe, ColourSevenFlipsWithTheBackground) {
    const Rendered light = render("white");
    const Rendered dark = render("black");
    // The circle of colour 7 at (90, 20), radius 10: its rightmost point.
    EXPECT_TRUE(light.near(100, 20, QColor(0, 0, 0)));
    EXPECT_FALSE(light.near(100, 20, QColor(255, 255, 255), 0));
    EXPECT_TRUE(dark.near(100, 20, QColor(255, 255, 255)));
    // The by-layer line of layer 0 (colour 7) as well.
    EXPECT_TRUE(light.near(5, 30, QColor(0, 0, 0)));
    EXPECT_TRUE(dark.near(5, 30, QColor(255, 255, 255)));
}

TEST(RendererProbe, HiddenLineIsDashed) {
    const Rendered r = render("white");
    // The line (60, 45)-(115, 45) on the HIDDEN layer (colour 3): along its
    // row, green dashes alternate with gaps of about half their length.
    const QPoint a = r.px(60, 45);
    const QPoint b = r.px(115, 45);
    int row = a.y();
    for (int dy = -1; dy <= 1; ++dy)
        if (test::near_color(r.img.pixelColor(a.x() + 2, a.y() + dy), QColor(0, 255, 0))) row = a.y() + dy;
    int on = 0;
    int switches = 0;
    bool last = true;
    for (int x = a.x(); x < b.x(); ++x) {
        const bool now = bool(test::near_color(r.img.pixelColor(x, row), QColor(0, 255, 0)));
        on += now ? 1 : 0;
        switches += now != last ? 1 : 0;
        last = now;
    }
    const double len = b.x() - a.x();
    EXPECT_NEAR(on / len, 2.0 / 3.0, 0.08);
    EXPECT_GT(switches, 2 * static_cast<int>(len / 10.8) - 3);  // a dash and a gap every 10.8 px
}

TEST(RendererProbe, DimensionHasArrowheadsAndText) {
    const Rendered r = render("white");
    const QColor cyan = aci_color(4, false);
    // Linear dimension of the top edge, line at y = 75, tips at x = 0 and 120:
    // arrowheads are 3 mm long and 1 mm wide, so 2 mm in from a tip the ink
    // is several pixels tall; midway the line is one pixel.
    auto height_at = [&](double x) {
        const QPoint p = r.px(x, 75);
        int n = 0;
        for (int y = p.y() - 8; y <= p.y() + 8; ++y) n += test::near_color(r.img.pixelColor(p.x(), y), cyan) ? 1 : 0;
        return n;
    };
    EXPECT_GE(height_at(2.5), 3);
    EXPECT_GE(height_at(117.5), 3);
    EXPECT_EQ(height_at(60 - 15), 1);
    // The text "120" sits above the line around x = 60.
    const QPoint t0 = r.px(55, 80);
    const QPoint t1 = r.px(65, 76);
    int text_ink = 0;
    for (int y = t0.y(); y <= t1.y(); ++y)
        for (int x = t0.x(); x <= t1.x(); ++x) text_ink += test::near_color(r.img.pixelColor(x, y), cyan) ? 1 : 0;
    EXPECT_GT(text_ink, 60);
}

TEST(RendererProbe, ConvertWritesPngAndRefusesUnknownKinds) {
    const Rendered r = render("white", "--fast", "convert");
    EXPECT_EQ(r.info["entities"], 10);
    EXPECT_TRUE(r.near(100, 20, QColor(0, 0, 0)));
    const std::string probe = test::probe();
    EXPECT_EQ(test::run(probe + " convert " + sample() + " /tmp/x.xyz 2>/dev/null").code, 1);
    EXPECT_EQ(test::run(probe + " render " + sample() + " /tmp/x.jpg 2>/dev/null").code, 1);
    EXPECT_EQ(test::run(probe + " render " + sample() + " /tmp/x.png --size 10x0 2>/dev/null").code, 1);
    // Views that are empty, reversed or wider than a double can hold.
    for (const char* view : {"0,0,0,5", "5,0,0,5", "-1e308,0,1e308,5", "0,-1e308,5,1e308"})
        EXPECT_EQ(test::run(probe + " render " + sample() + " /tmp/x.png --view " + view + " 2>/dev/null").code, 1)
            << view;
    EXPECT_EQ(test::run(probe + " render /nonexistent/in.json /tmp/x.png 2>/dev/null").code, 2);
    EXPECT_EQ(test::run(probe + " render " + sample() + " /nonexistent/dir/x.png 2>/dev/null").code, 2);
}

TEST(RendererProbe, ViewShowsAGivenWorldBox) {
    const Rendered r = render("white", "--view 78,8,102,32");
    EXPECT_DOUBLE_EQ(r.info["scale"].get<double>(), 25.0);  // min(960 / 24, 600 / 24)
    // The circle (centre 90, 20, radius 10) nearly fills the view's height.
    EXPECT_TRUE(r.near(90, 10, QColor(0, 0, 0), 2));
    EXPECT_TRUE(r.near(90, 30, QColor(0, 0, 0), 2));
    EXPECT_TRUE(r.near(80, 20, QColor(0, 0, 0), 2));
}
