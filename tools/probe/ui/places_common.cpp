// The places both drivers have: `dialog` (the newest open dialog or message
// box; in the dialog driver its own dialog unless that opened another) and
// `menu` (the open pop-up menu).
#include <QApplication>
#include <QMenu>

#include "tools/probe/ui/session.h"
#include "tools/probe/ui/targets.h"

namespace vm::probe::ui {

namespace {

VM_UI_PLACE(Place{"dialog", BOTH, [](Session& s) -> QWidget* { return s.newest_dialog(); }});

VM_UI_PLACE(Place{"menu", BOTH,
                  [](Session&) -> QWidget* { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }});

}  // namespace

}  // namespace vm::probe::ui
