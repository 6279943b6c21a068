// The desktop's answer to the links the driven window hands over
// (gui/widgets/desktop.h), for both drivers:
//   desktop take       every later link is taken (as at the start)
//   desktop refuse     every later link is refused, as on a machine where no
//                      handler can be started (no PDF viewer, no browser)
// Each link is recorded in `signals` (`calls`) either way.
#include "tools/probe/ui/session.h"
#include "tools/probe/ui/steps.h"

namespace vm::probe::ui {

namespace {

VM_UI_STEP(StepDef{"desktop", BOTH, "desktop take|refuse",
                   [](Step& st) {
                       word_count(st, 1, 1);
                       if (st.words[0] != "take" && st.words[0] != "refuse")
                           throw UsageError("usage: " + st.def->usage);
                       st.data = st.words[0] == "take";
                   },
                   [](Session& s, const Step& st) { s.set_desktop_takes(std::any_cast<bool>(st.data)); }});

}  // namespace

}  // namespace vm::probe::ui
