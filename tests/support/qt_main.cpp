// Test main for layers that paint: one Qt application for the whole run,
// offscreen unless the caller chose a platform. Layers above render
// (VM_TEST_FONTS) install the program's font services as the program's
// entry point does; tests that need other fonts or none swap them with
// ScopedFontServices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

#ifdef VM_TEST_FONTS
#include "render/fonts.h"
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
#ifdef VM_TEST_FONTS
    vm::fonts::install();
#endif
    return RUN_ALL_TESTS();
}
