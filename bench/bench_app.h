// The one Qt application of the benchmark program (offscreen unless the
// caller chose a platform), made on first use and kept until exit: a widgets
// application, since the canvas benchmark shows a widget.
#pragma once

#include <chrono>

#include <QApplication>
#include <QtGlobal>

#include "gui/canvas/clock.h"
#include "render/fonts.h"

namespace vm::bench {

inline void ensure_app() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vmbench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: among the statics at exit it would outlive its devices.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    fonts::install();  // as the program does at start-up
}

// The canvas benchmarks' clock: timers by hand, real time for the render
// times the canvas measures.
class RealClock : public canvas::ManualClock {
public:
    double now_ms() const override {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

}  // namespace vm::bench
