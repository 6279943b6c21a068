#include "tools/probe/gui_app.h"

#include <QGuiApplication>
#include <QtGlobal>

namespace vm::probe {

void ensure_gui_app() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vmprobe";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

}  // namespace vm::probe
