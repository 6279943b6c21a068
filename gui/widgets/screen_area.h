// The room a window has on its screen: the screen's available area (without
// the desktop's panels), reached through one replaceable function so that the
// drivers and tests can stand a window on a screen of a chosen size (the
// offscreen platform's own screen is a stand-in of 800 × 800 pixels).
//
//   screen_area::keep_on_screen(this);  // after a dialog took its size
//   if (const auto a = screen_area::available(this)) ...
#pragma once

#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace vm::screen_area {

// Room left around a window's client area for its frame and title bar: a
// size that fits the available area with this added never runs off screen.
inline constexpr int FRAME_W = 16;
inline constexpr int FRAME_H = 40;

// The available area of the screen that shows `w`'s window (of the primary
// screen for none, or before the window knows its screen); nothing when there
// is no screen.
std::optional<QRect> available(const QWidget* w = nullptr);

// The largest client size a window may take on `area`: the area less the
// frame allowance, never below 1 × 1.
QSize room(const QRect& area);

// `want`, each side shrunk to the room of `area` when it is larger.
QSize fitted(QSize want, const QRect& area);

// Shrinks the top-level window `w` to the room of its screen and moves it
// into the area when it stands partly outside; whether it had to shrink. Its
// minimum size stays the layout's: a window whose contents cannot get that
// small is a fault of its contents, which the layout check names. A window
// without a screen is left alone.
bool keep_on_screen(QWidget* w);

namespace testing {
// Replaces every screen's available area (nothing restores the screens').
// GUI thread only.
void set_area(std::optional<QRect> area);
}  // namespace testing

}  // namespace vm::screen_area
