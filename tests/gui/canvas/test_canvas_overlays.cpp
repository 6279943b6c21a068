// The contour overlays on the canvas: closed contours filled with their
// holes left open, open ends ringed with the gap to their partner, both
// following the drawing as it changes and off until switched on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <cmath>
#include <numbers>

#include "core/services/app_config.h"
#include "gui/canvas/canvas.h"
#include "support/canvas_tab.h"
#include "support/pixels.h"

using namespace vm;

namespace {

QColor color(std::string_view hex) { return QColor(QString::fromUtf8(hex.data(), static_cast<qsizetype>(hex.size()))); }

QImage frame(canvas::Canvas& c) {
    c.update();
    QCoreApplication::processEvents();
    return c.grab().toImage();
}

QColor at(const canvas::Canvas& c, const QImage& img, Pt w) {
    const QPointF s = c.to_screen(w);
    return img.pixelColor(static_cast<int>(s.x()), static_cast<int>(s.y()));
}

// Pixels of the colour on the circle of `r` px around the world point.
int ring_hits(const canvas::Canvas& c, const QImage& img, Pt w, double r, const QColor& want) {
    const QPointF s = c.to_screen(w);
    int hits = 0;
    for (int k = 0; k < 72; ++k) {
        const double a = k * 5.0 * std::numbers::pi / 180.0;
        const int x = static_cast<int>(std::lround(s.x() + r * std::cos(a)));
        const int y = static_cast<int>(std::lround(s.y() + r * std::sin(a)));
        if (x >= 0 && y >= 0 && x < img.width() && y < img.height() && test::near_color(img.pixelColor(x, y), want))
            ++hits;
    }
    return hits;
}

struct Overlays : ::testing::Test {
    test::CanvasTab t;
    int plate = 0, open_a = 0, open_b = 0;
    void SetUp() override {
        t.c->look.antialias = false;
        // A 100 × 100 plate with a Ø20 hole, and two lines 4 mm apart.
        plate = t.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}, true));
        t.add(make<Circle>(Pt{50, 50}, 10.0));
        open_a = t.add(make<Line>(Pt{120, 20}, Pt{150, 20}));
        open_b = t.add(make<Line>(Pt{154, 20}, Pt{180, 20}));
        t.c->scale = 4;
        t.c->ox = -10;
        t.c->oy = -10;
    }
};

TEST_F(Overlays, TheFillCoversClosedContoursAndLeavesHolesOpen) {
    const QColor bg = t.c->render_style().bg;
    QImage img = frame(*t.c);
    EXPECT_TRUE(test::near_color(at(*t.c, img, {20, 20}), bg)) << "off until switched on";
    t.c->look.show_fill = true;
    img = frame(*t.c);
    EXPECT_FALSE(test::near_color(at(*t.c, img, {20, 20}), bg)) << "inside the plate";
    EXPECT_FALSE(test::near_color(at(*t.c, img, {80, 85}), bg));
    EXPECT_TRUE(test::near_color(at(*t.c, img, {50, 50}), bg)) << "inside the hole";
    EXPECT_TRUE(test::near_color(at(*t.c, img, {120, 50}), bg)) << "outside";
    // The plate's outline gone: nothing closed is left to fill.
    t.doc.remove(plate);
    t.doc.notify();
    img = frame(*t.c);
    EXPECT_TRUE(test::near_color(at(*t.c, img, {20, 20}), bg));
}

TEST_F(Overlays, OpenEndsAreRingedAndFollowTheDrawing) {
    const QColor red = color(app_config::CHECK_COLOR);
    QImage img = frame(*t.c);
    EXPECT_EQ(ring_hits(*t.c, img, {150, 20}, 7, red), 0) << "off until switched on";
    t.c->look.show_check = true;
    img = frame(*t.c);
    // Every open end: the two far ones and the two facing each other.
    for (const Pt end : {Pt{120, 20}, Pt{150, 20}, Pt{154, 20}, Pt{180, 20}})
        EXPECT_GT(ring_hits(*t.c, img, end, 7, red), 20) << end.x;
    // The closed plate has none.
    EXPECT_EQ(ring_hits(*t.c, img, {0, 0}, 7, red), 0);
    EXPECT_EQ(ring_hits(*t.c, img, {100, 100}, 7, red), 0);
    // The gap's length ("4") is written beside the dotted line between the partners.
    const QPointF mid = t.c->to_screen({152, 20});
    int label = 0;
    for (int y = static_cast<int>(mid.y()) - 22; y < static_cast<int>(mid.y()) - 4; ++y)
        for (int x = static_cast<int>(mid.x()) + 9; x < static_cast<int>(mid.x()) + 40; ++x)
            if (test::near_color(img.pixelColor(x, y), red)) ++label;
    EXPECT_GT(label, 4);
    // One line gone: its ends are no longer ringed.
    t.doc.remove(open_b);
    t.doc.notify();
    img = frame(*t.c);
    EXPECT_EQ(ring_hits(*t.c, img, {154, 20}, 7, red), 0);
    EXPECT_EQ(ring_hits(*t.c, img, {180, 20}, 7, red), 0);
    EXPECT_GT(ring_hits(*t.c, img, {150, 20}, 7, red), 20);
}

}  // namespace
