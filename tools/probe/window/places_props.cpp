// The properties page as the place `props` of the window driver: its form
// rows by caption (`props/Długość`, `props/Kolor`), the measurement section's
// values and "Kopiuj pomiary" by their texts.
#include "gui/panels/props/props_panel.h"
#include "tools/probe/ui/targets.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

VM_UI_PLACE(ui::Place{"props", ui::WINDOW, [](ui::Session& s) -> QWidget* {
                          QWidget* page = &window_of(s).props_panel();
                          return page->isVisible() ? page : nullptr;
                      }});

}  // namespace

}  // namespace vm::probe::window
