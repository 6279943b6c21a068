// The window driver's own steps:
//   cmd TEXT      TEXT typed into the command line, then Enter (routing,
//                 history and the log see it; `cmd` alone: an empty Enter)
//   run ID        the window's own `run` (menus and tool bars)
//   action NAME   a window action by its object name (`a_new` ...), triggered
//                 as its menu entry does
//   settle        the event loop runs until the active drawing's view has
//                 settled (its settle timer has fired and the frame it asked
//                 for is painted; on a window not yet exposed, as one just
//                 shown on a real display, its first frame) and the loop
//                 then finds nothing left to do; at most SETTLE_MAX_MS. It
//                 gives no input: with --timing its frames count from the
//                 step before, as a wait's do
// and every step of the canvas driver that the shared table does not name
// (click, dclick, press, release, move, drag, wheel, select, where, doc,
// size ...), played on the active tab's canvas.
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "core/geom/num.h"
#include "gui/canvas/canvas.h"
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

constexpr int SETTLE_MAX_MS = 30000;

// Whether the canvas's window is on the screen yet.
bool exposed(const canvas::Canvas& c) {
    const QWindow* w = c.window()->windowHandle();
    return w && w->isExposed();
}

// Whether the canvas has painted the frame its settling asked for: a paint
// that begins once the view no longer moves (or, while its window is not
// yet exposed, the first paint after that).
class SettledFrame : public QObject {
public:
    explicit SettledFrame(canvas::Canvas& c) : c_(&c), due_(c.scene.nav_active || !exposed(c)) {
        c.installEventFilter(this);
    }
    ~SettledFrame() override {
        if (c_) c_->removeEventFilter(this);
    }
    bool moving() const { return c_ && c_->scene.nav_active; }
    bool painted() const { return !due_; }
    bool gone() const { return !c_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !moving() && exposed(*c_)) due_ = false;
        return QObject::eventFilter(o, e);
    }

private:
    QPointer<canvas::Canvas> c_;
    bool due_;
};

VM_UI_STEP(StepDef{"settle", ui::WINDOW, "settle", ui::no_words, [](Session& s, const Step& st) {
                       SettledFrame frame(window_of(s).canvas());
                       // Settled, painted, and then the loop about to wait
                       // for more: what --timing calls idle.
                       bool quiet = false;
                       QObject context;
                       QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                        &context,
                                        [&] { quiet = frame.gone() || (!frame.moving() && frame.painted()); });
                       // The loop wakes to look again even when nothing else is due.
                       QTimer wake;
                       wake.start(10);
                       QElapsedTimer clock;
                       clock.start();
                       while (!quiet && clock.elapsed() < SETTLE_MAX_MS)
                           QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
                       // A view that never settles is a fault to see, not a record to take.
                       if (!quiet)
                           s.missing(st, "the view has not settled after " + num::int_text(SETTLE_MAX_MS / 1000) + " s");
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
