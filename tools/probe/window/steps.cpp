// The window driver's own steps:
//   cmd TEXT      TEXT typed into the command line, then Enter (routing,
//                 history and the log see it; `cmd` alone: an empty Enter)
//   run ID        the window's own `run` (menus and tool bars)
//   action NAME   a window action by its object name (`a_new` ...), triggered
//                 as its menu entry does
// and every step of the canvas driver that the shared table does not name
// (click, dclick, press, release, move, drag, wheel, select, where, doc,
// size ...), played on the active tab's canvas.
#include <QAction>
#include <QCoreApplication>

#include "gui/cmdline/command_line.h"
#include "tools/probe/canvas/script.h"
#include "tools/probe/ui/input.h"
#include "tools/probe/ui/session.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

using ui::Session;
using ui::Step;
using ui::StepDef;

VM_UI_STEP(StepDef{"cmd", ui::WINDOW, "cmd [TEXT]", [](Step& st) { st.data = ui::text_arg(st.line.rest); },
                   [](Session& s, const Step& st) {
                       CommandLine& cl = window_of(s).command_line();
                       cl.setFocus(Qt::OtherFocusReason);
                       cl.clear();
                       ui::input::type(&cl, QString::fromStdString(std::any_cast<const std::string&>(st.data)));
                       ui::input::key(&cl, Qt::Key_Return, {});
                   }});

VM_UI_STEP(StepDef{"run", ui::WINDOW, "run ID",
                   [](Step& st) {
                       ui::word_count(st, 1, 1);
                       st.data = st.words[0];
                   },
                   [](Session& s, const Step& st) { window_of(s).run(std::any_cast<const std::string&>(st.data)); }});

VM_UI_STEP(StepDef{"action", ui::WINDOW, "action NAME",
                   [](Step& st) {
                       ui::word_count(st, 1, 1);
                       st.data = st.words[0];
                   },
                   [](Session& s, const Step& st) {
                       const auto& name = std::any_cast<const std::string&>(st.data);
                       for (QAction* a : window_of(s).actions())
                           if (a->objectName() == QString::fromStdString(name)) {
                               a->trigger();
                               return;
                           }
                       s.missing(st, "the window has no action \"" + name + "\"");
                   }});

// Lines the table does not know: the canvas driver's steps.
VM_UI_STEP(StepDef{"", ui::WINDOW, "a step of vmprobe canvas",
                   [](Step& st) { st.data = canvas_script::parse_step(st.line.text); },
                   [](Session& s, const Step& st) {
                       CanvasDriver& d = static_cast<WindowSession&>(s).canvas_driver();
                       d.act(std::any_cast<const canvas_script::Step&>(st.data));
                       const Json extra = d.take_extra();
                       if (extra.is_object())
                           for (auto& [k, v] : extra.items()) s.extra()[k] = v;
                   }});

}  // namespace

}  // namespace vm::probe::window
