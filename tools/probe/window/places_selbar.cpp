// The selection bar as the place `selbar` of the window driver, there while
// it is shown (sliding in or out, or standing): its fields by key
// (`selbar/@x` … `@rot`, whatever their captions say), the reference
// buttons by tooltip ("Punkt odniesienia: lewy dolny"), the lock and the
// size mode.
#include "gui/bars/selection_bar.h"
#include "tools/probe/ui/targets.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

VM_UI_PLACE(ui::Place{"selbar", ui::WINDOW, [](ui::Session& s) -> QWidget* {
                          QWidget* bar = &window_of(s).selection_bar();
                          return bar->isVisible() ? bar : nullptr;
                      }});

}  // namespace

}  // namespace vm::probe::window
