// Colour checks of painted pixels. Qt's raster engine takes other SIMD paths
// on other processors (AVX2, AVX-512) and may round a blended channel one
// step differently, so a test that asks "which colour is this pixel" compares
// within a small tolerance instead of to the bit. (Two pictures painted in
// one process are compared to the bit where the test is about "no pixel
// changes": both take the same path.)
//
//   EXPECT_TRUE(test::near_color(img.pixelColor(20, 7), QColor("#3A3630")));
//   EXPECT_TRUE(test::color_near(img, 30, 40, Qt::green));  // within 1 px
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdlib>

namespace vm::test {

inline constexpr int PIXEL_TOLERANCE = 3;

// Each of red, green and blue within `tol` steps, as a plain answer: for
// loops over many pixels, and for the 0xRRGGBB pixels of an Xvfb frame
// buffer (support/xvfb.h).
inline bool rgb_near(QRgb got, QRgb want, int tol = PIXEL_TOLERANCE) {
    return std::abs(qRed(got) - qRed(want)) <= tol && std::abs(qGreen(got) - qGreen(want)) <= tol &&
           std::abs(qBlue(got) - qBlue(want)) <= tol;
}

// The same as an assertion that names both colours when it fails (alpha
// ignored unless asked).
inline ::testing::AssertionResult near_color(const QColor& got, const QColor& want, int tol = PIXEL_TOLERANCE,
                                             bool with_alpha = false) {
    const bool ok =
        rgb_near(got.rgb(), want.rgb(), tol) && (!with_alpha || std::abs(got.alpha() - want.alpha()) <= tol);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << got.name(QColor::HexArgb).toStdString() << " is not within "
                                         << tol << " of " << want.name(QColor::HexArgb).toStdString();
}

// Whether some pixel within `radius` pixels (a square) of (x, y) has the
// colour within `tol`; pixels outside the image do not count.
inline bool color_near(const QImage& img, int x, int y, const QColor& want, int radius = 1, int tol = PIXEL_TOLERANCE) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (img.valid(x + dx, y + dy) && rgb_near(img.pixel(x + dx, y + dy), want.rgb(), tol)) return true;
    return false;
}

// Pixels of the colour (each channel within `tol`) inside a rectangle.
inline long long count_near(const QImage& img, const QRect& r, const QColor& want, int tol = PIXEL_TOLERANCE) {
    const QRgb w = want.rgb();
    long long n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
            n += rgb_near(img.pixel(x, y), w, tol) ? 1 : 0;
    return n;
}

// The box of the pixels of the colour (each channel within `tol`) inside a
// rectangle; empty when there are none.
inline QRect box_near(const QImage& img, const QRect& r, const QColor& want, int tol = PIXEL_TOLERANCE) {
    const QRgb w = want.rgb();
    QRect box;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
            if (rgb_near(img.pixel(x, y), w, tol)) box |= QRect(x, y, 1, 1);
    return box;
}

// A box painted in `face` inside `r` (at least 8 × 8) with a mark of `mark`
// on it, a tick in a check box: the mark's pixels inside the box, 0 without
// such a box.
inline long long mark_inside(const QImage& img, const QRect& r, const QColor& face, const QColor& mark) {
    const QRect box = box_near(img, r, face);
    if (box.width() < 8 || box.height() < 8) return 0;
    return count_near(img, box.adjusted(2, 2, -2, -2), mark);
}

// Whether a pixel differs from the background colour by more than `tol` in
// some channel: ink, as opposed to a background that blending left a step off.
// Pixels within `r` dark enough to be text in ink (antialiased edges included).
inline long long dark_pixels(const QImage& img, const QRect& r) {
    long long n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QRgb p = img.pixel(x, y);
            n += std::max({qRed(p), qGreen(p), qBlue(p)}) < 90 ? 1 : 0;
        }
    return n;
}

inline bool is_ink(const QImage& img, int x, int y, const QColor& bg, int tol = PIXEL_TOLERANCE) {
    return !rgb_near(img.pixel(x, y), bg.rgb(), tol);
}

}  // namespace vm::test
