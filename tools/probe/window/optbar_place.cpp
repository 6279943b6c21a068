// The place `optbar`: the tool options bar under the tab row. Its dump adds
// `compact` (the compact look is on) and `full_width` (the width its options
// need in one row, measured in the full look; null right after a rebuild).
#include "gui/bars/optbar/tool_options_bar.h"
#include "tools/probe/ui/targets.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

using ui::Place;
using ui::Session;

VM_UI_PLACE(Place{"optbar",
                  ui::WINDOW,
                  [](Session& s) -> QWidget* { return &window_of(s).optbar(); },
                  {},
                  [](Session& s) {
                      const optbar::ToolOptionsBar& bar = window_of(s).optbar();
                      const auto full = bar.full_width();
                      return Json{{"compact", bar.compact()}, {"full_width", full ? Json(*full) : Json(nullptr)}};
                  }});

}  // namespace

}  // namespace vm::probe::window
