// The main window's own places: `window` (the whole window), `tabs` (the
// tab row: the document tabs and "+"), `cmd` (the command line), `prompt`
// (the prompt line), `status` (the status bar, once there is one) and
// `actions` (the window's actions by object name, `a_new` ...). Later parts
// of the window (the side panel and its pages, the bars) each add a file of
// their own with VM_UI_PLACE.
#include <QLabel>
#include <QStatusBar>

#include "gui/cmdline/command_line.h"
#include "tools/probe/ui/targets.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

using ui::Place;
using ui::Session;

VM_UI_PLACE(Place{"window", ui::WINDOW, [](Session& s) -> QWidget* { return &window_of(s); }});

VM_UI_PLACE(Place{"tabs", ui::WINDOW, [](Session& s) -> QWidget* { return window_of(s).doc_bar().parentWidget(); }});

VM_UI_PLACE(Place{"cmd", ui::WINDOW, [](Session& s) -> QWidget* { return &window_of(s).command_line(); }});

VM_UI_PLACE(Place{"prompt", ui::WINDOW, [](Session& s) -> QWidget* { return &window_of(s).prompt_line(); }});

VM_UI_PLACE(Place{"status", ui::WINDOW, [](Session& s) -> QWidget* {
                      return window_of(s).findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
                  }});

VM_UI_PLACE(Place{"actions", ui::WINDOW, [](Session& s) -> QWidget* { return &window_of(s); },
                  [](Session& s) { return window_of(s).actions(); }});

}  // namespace

}  // namespace vm::probe::window
