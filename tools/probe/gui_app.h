// The Qt GUI application that font-dependent subcommands need (offscreen
// unless QT_QPA_PLATFORM says otherwise), made once and ended by `end_app`
// when the subcommand returns.
#pragma once

#include <exception>
#include <functional>
#include <utility>

#include "tools/probe/probe.h"

namespace vm::probe {

void ensure_gui_app();
// The widgets application of the drivers (canvas, window, dialog), made once.
void ensure_widgets_app();
// Where a std::exception that escapes the delivery of an event of the
// widgets application goes (the running script's session: the error of the
// step being played) instead of unwinding through the toolkit's event loop,
// which ends the process. None (the default): it goes on as before.
void set_event_error(std::function<void(std::exception_ptr)> handler);
// Ends the application made above, if any: main calls it before it returns.
void end_app();
// The offscreen platform and the runtime folder, before any application is made.
void prepare_environment();
// The drivers' --size WxH (`fallback` when not given); a bad size is a usage error.
std::pair<int, int> size_option(const Args& a, std::pair<int, int> fallback);
// The drivers' --screen WxH: the screen the program's windows stand on
// (`screen_area`), its whole size available. Without it, offscreen, a
// 1920 × 1080 screen (the platform's own is a stand-in of 800 × 800); on
// another platform the real one. Whether a screen was set.
bool apply_screen_option(const Args& a);
inline constexpr std::pair<int, int> DEFAULT_SCREEN{1920, 1080};

}  // namespace vm::probe
