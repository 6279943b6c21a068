// A spy for the diagnostics of Qt's font warnings: while it runs (the file
// browser starts it around its modal loop, where the warnings came from) it
// records which widget was last painted, polished, shown or given a new font
// or style, so the Qt message handler (gui/qt_log.h) can name that widget:
//
//   "Paint: QLabel#podglad (rodzic: QFrame#)"      a parent without a name
//   "Show: QDialog#przegladarka (rodzic: -#)"      no parent
//
// The spy sees every event of the application, so it runs only while asked.
#pragma once

#include <QEvent>

#include <string>

class QWidget;

namespace vm::qtdiag {

// Installs the application-wide filter when an application exists and none is installed.
void start();
// Removes it when one is installed.
void stop();
bool running();

// The text of the last recorded event ("w"); empty at first, kept after stop.
std::string last();
// The text recorded for one event of one widget.
std::string describe(QEvent::Type type, const QWidget* w);

}  // namespace vm::qtdiag
