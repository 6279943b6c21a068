// The Qt GUI application that font-dependent subcommands need (offscreen
// unless QT_QPA_PLATFORM says otherwise), made once and kept until exit.
#pragma once

namespace vm::probe {

void ensure_gui_app();
// The offscreen platform and the runtime folder, before any application is made.
void prepare_environment();

}  // namespace vm::probe
