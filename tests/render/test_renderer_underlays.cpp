// Underlay images painted under the drawing: placement, rotation, opacity,
// hidden underlays, and the outline of an image that cannot be read.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include "render/renderer_underlays.h"
#include "support/paths.h"
#include "support/pixels.h"

using namespace vm;

namespace {

const QColor BG(255, 255, 255);

// A 2 x 2 image: red, green on the top row; blue, black below.
QImage quad() {
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixelColor(0, 0, QColor(255, 0, 0));
    img.setPixelColor(1, 0, QColor(0, 255, 0));
    img.setPixelColor(0, 1, QColor(0, 0, 255));
    img.setPixelColor(1, 1, QColor(0, 0, 0));
    return img;
}

QImage paint(const std::vector<Underlay>& uls, const UnderlayImageFn& image_of) {
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(BG);
    QPainter p(&img);
    // 2 px per mm, world (0, 0) in the middle of pixel (100, 100).
    paint_underlays(p, uls, QTransform(2.0, 0, 0, -2.0, 100.5, 100.5), image_of);
    return img;
}

}  // namespace

TEST(RendererUnderlays, PixelsLandOnTheirWorldPlaces) {
    Underlay u;
    u.path = "quad.png";
    u.width = 40.0;  // 20 mm per pixel, 40 x 40 mm
    u.px_w = 2;
    u.px_h = 2;
    u.opacity = 1.0;
    const QImage img = paint({u}, [](const std::string&) { return quad(); });
    // The top-left pixel covers world x 0..20, y 20..40.
    EXPECT_TRUE(test::near_color(img.pixelColor(120, 40), QColor(255, 0, 0)));
    EXPECT_TRUE(test::near_color(img.pixelColor(160, 40), QColor(0, 255, 0)));
    EXPECT_TRUE(test::near_color(img.pixelColor(120, 80), QColor(0, 0, 255)));
    EXPECT_TRUE(test::near_color(img.pixelColor(160, 80), QColor(0, 0, 0)));
    EXPECT_TRUE(test::near_color(img.pixelColor(90, 80), BG));

    // Turned by 90 degrees about its lower-left corner: the image now lies
    // left of the corner, its top row along the left.
    u.rotation = 90.0;
    const QImage turned = paint({u}, [](const std::string&) { return quad(); });
    EXPECT_TRUE(test::near_color(turned.pixelColor(40, 80), QColor(255, 0, 0)));  // world (-30, 10)
    EXPECT_TRUE(test::near_color(turned.pixelColor(40, 40), QColor(0, 255, 0)));  // world (-30, 30)
    EXPECT_TRUE(test::near_color(turned.pixelColor(80, 80), QColor(0, 0, 255)));  // world (-10, 10)
    EXPECT_TRUE(test::near_color(turned.pixelColor(120, 80), BG));
}

TEST(RendererUnderlays, OpacityIsClampedAndHiddenOnesAreLeftOut) {
    Underlay u;
    u.path = "quad.png";
    u.width = 40.0;
    u.px_w = 2;
    u.px_h = 2;
    auto image_of = [](const std::string&) { return quad(); };
    u.opacity = 0.5;
    EXPECT_TRUE(test::near_color(paint({u}, image_of).pixelColor(120, 80), QColor(127, 127, 255), 4));
    u.opacity = 0.0;  // painted at 0.05
    EXPECT_TRUE(test::near_color(paint({u}, image_of).pixelColor(120, 80), QColor(242, 242, 255), 4));
    u.opacity = 1.5;  // painted at 1
    EXPECT_TRUE(test::near_color(paint({u}, image_of).pixelColor(120, 80), QColor(0, 0, 255)));
    u.visible = false;
    EXPECT_TRUE(test::near_color(paint({u}, image_of).pixelColor(120, 80), BG, 0));
}

TEST(RendererUnderlays, MissingImageShowsItsOutline) {
    Underlay u;
    u.path = "/nowhere/scan.png";
    u.width = 40.0;
    u.px_w = 4;
    u.px_h = 2;  // 40 x 20 mm
    const QImage img = paint({u}, [](const std::string& p) { return read_underlay_image(p); });
    // A dashed outline in (200, 80, 60) from pixel (100, 100) to (180, 60).
    int outline = 0;
    for (int x = 100; x <= 180; ++x) outline += test::near_color(img.pixelColor(x, 100), QColor(200, 80, 60)) ? 1 : 0;
    EXPECT_GT(outline, 20);
    EXPECT_LT(outline, 75);
    EXPECT_TRUE(test::near_color(img.pixelColor(140, 90), BG, 0));  // nothing inside
    // The note is written 4 px right of and 14 px below the upper-left corner.
    int text = 0;
    for (int y = 62; y < 80; ++y)
        for (int x = 104; x < 176; ++x) text += test::is_ink(img, x, y, BG) ? 1 : 0;
    EXPECT_GT(text, 10);
    int above = 0;
    for (int x = 104; x < 176; ++x) above += test::is_ink(img, x, 58, BG) ? 1 : 0;
    EXPECT_EQ(above, 0);
}

TEST(RendererUnderlays, ReadsImageFilesWithTheirOrientation) {
    const std::string path = test::binary_dir() + "/underlay_quad.png";
    ASSERT_TRUE(quad().save(QString::fromStdString(path)));
    const QImage img = read_underlay_image(path);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(2, 2));
    EXPECT_TRUE(test::near_color(img.pixelColor(1, 0), QColor(0, 255, 0), 0));
    EXPECT_TRUE(read_underlay_image(test::binary_dir() + "/no_such_image.png").isNull());
}
