// `crash`: the driven program ends at once, as a crash ends it: no window
// closes, nothing is saved or removed, the session's lock dies with the
// process (the operating system drops it). What the run left in its --data
// folder is what the next run finds. The records before it are printed.
#include <csignal>
#include <cstdio>

#include "tools/probe/ui/session.h"
#include "tools/probe/ui/steps.h"

namespace vm::probe::window {

namespace {

VM_UI_STEP(ui::StepDef{"crash", ui::WINDOW, "crash", [](ui::Step& st) { ui::no_words(st); },
                       [](ui::Session&, const ui::Step&) {
                           std::fflush(stdout);
                           std::fflush(stderr);
                           std::raise(SIGKILL);
                       }});

}  // namespace

}  // namespace vm::probe::window
