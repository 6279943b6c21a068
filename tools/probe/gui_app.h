// The Qt GUI application that font-dependent subcommands need (offscreen
// unless QT_QPA_PLATFORM says otherwise), made once and kept until exit.
#pragma once

namespace vm::probe {

void ensure_gui_app();

}  // namespace vm::probe
