// Test main for layers that paint: one Qt application for the whole run,
// offscreen unless the caller chose a platform. Layers above render
// (VM_TEST_FONTS) install the program's font services as the program's
// entry point does; tests that need other fonts or none swap them with
// ScopedFontServices. The windows' layer (VM_TEST_SCREEN) stands its windows
// on a 1920 × 1080 screen, as the drivers do offscreen (the platform's own
// is 800 × 800); tests of smaller screens set their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

#ifdef VM_TEST_FONTS
#include "render/fonts.h"
#endif
#ifdef VM_TEST_SCREEN
#include <QGuiApplication>
#include <QRect>

#include "gui/widgets/screen_area.h"
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
#ifdef VM_TEST_FONTS
    vm::fonts::install();
#endif
#ifdef VM_TEST_SCREEN
    if (QGuiApplication::platformName() == "offscreen") vm::screen_area::testing::set_area(QRect(0, 0, 1920, 1080));
#endif
    return RUN_ALL_TESTS();
}
