// Colour checks of painted pixels. Qt's raster engine takes other SIMD paths
// on other processors (AVX2, AVX-512) and may round a blended channel one
// step differently, so a test that asks "which colour is this pixel" compares
// within a small tolerance instead of to the bit.
//
//   EXPECT_TRUE(test::near_color(img.pixelColor(20, 7), QColor("#3A3630")));
#pragma once

#include <gtest/gtest.h>

#include <QColor>

#include <cstdlib>

namespace vm::test {

inline constexpr int PIXEL_TOLERANCE = 3;

// Each of red, green and blue within `tol` steps (alpha ignored unless asked).
inline ::testing::AssertionResult near_color(const QColor& got, const QColor& want, int tol = PIXEL_TOLERANCE,
                                             bool with_alpha = false) {
    const bool ok = std::abs(got.red() - want.red()) <= tol && std::abs(got.green() - want.green()) <= tol &&
                    std::abs(got.blue() - want.blue()) <= tol &&
                    (!with_alpha || std::abs(got.alpha() - want.alpha()) <= tol);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << got.name(QColor::HexArgb).toStdString() << " is not within "
                                         << tol << " of " << want.name(QColor::HexArgb).toStdString();
}

}  // namespace vm::test
