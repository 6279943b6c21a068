// The program's Qt message handler, installed by the start module before the
// Qt application exists, so warnings raised while it starts are caught too.
//
// Critical and fatal messages go to the log as "Qt: <text>" (ERROR); every
// message other than a font-size warning is echoed on the standard error
// stream. A font-size warning ("Point size <= 0") is written to the report
// qt_ostrzezenia.log, which each run creates anew:
//
//   Vellomar — ostrzeżenia Qt o rozmiarze czcionki (wyślij ten plik)
//   <empty line>
//   QFont::setPointSizeF: Point size <= 0 (0.000000), must be greater than 0
//   ostatnie zdarzenie: Paint: QLabel#podglad (rodzic: QFrame#)
//     File "qfont.cpp", line 1012, in QFont::setPointSizeF(double)
//       libQt6Gui.so.6
//     ...                                   (the 13 innermost frames)
//   <empty line>
//   ----------------------------------------------------------------------
//
// Warnings are counted by where they come from (the last 400 characters of
// the stack text) and the widget last painted (gui/qtdiag.h), not by their
// text; a place is reported twice at most.
#pragma once

#include <QtGlobal>

#include <string>

namespace vm::qt_log {

inline constexpr std::string_view FONT_WARNING = "Point size <= 0";
inline constexpr int STACK_FRAMES = 13;
inline constexpr int REPORTS_PER_PLACE = 2;

void install_qt_log();

// The handler itself, for the program's own checks.
void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

}  // namespace vm::qt_log
