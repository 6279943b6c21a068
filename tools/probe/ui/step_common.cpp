// The steps both drivers take besides `ui`, `key` and `type`:
//   wait MS            the event loop runs MS milliseconds of real time
//   idle               until the driven window's single-shot timers, its
//                      animations and the calls delayed with QTimer::singleShot
//                      are done; past 60 s the run ends with exit 2
//   hold FILE          the record waits, the event loop running, until FILE
//                      exists (a test creates it once it has looked at the
//                      screen or acted as a user), then takes what the display
//                      sent before it; past 120 s the run ends with exit 2
//   answer BUTTON [TEXT]  queued for the next box (yes, no, ok, cancel or a
//                      button's text; an input box takes TEXT, a colour box #RRGGBB)
//   dump TARGET        adds `dump`: the target's visible controls (describe.h)
//   state [TARGET]     adds `fields`: every named and form-row control (default: the dialog)
//   png FILE           adds `png`: the driven window written as a PNG
//   grab TARGET FILE   adds `png`: the target's own picture (a dialog of the
//                      window, a bar), in the coordinates its `dump` gives
//   window W H         resizes the driven window
//   close              the driven dialog's close button (the window driver: step_close.cpp)
//   clipboard          adds `clipboard`: the clipboard's text
//   setting KEY        adds `setting`: {KEY: the stored value or null}
#include <QAbstractAnimation>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/geom/num.h"
#include "fileio/qt/export_image.h"
#include "tools/probe/ui/describe.h"
#include "tools/probe/ui/session.h"
#include "tools/probe/ui/settings.h"
#include "tools/probe/ui/steps.h"

namespace vm::probe::ui {

namespace {

constexpr int IDLE_MAX_MS = 60000;

// Work the driven window has set to come: its single-shot timers, its
// animations (the selection bar sliding in) and the calls it delayed with
// QTimer::singleShot, which the toolkit keeps as timers of the thread's event
// dispatcher (QSingleShotTimer) rather than of the window.
bool busy(QWidget* top) {
    for (QTimer* t : top->findChildren<QTimer*>())
        if (t->isActive() && t->isSingleShot()) return true;
    for (QAbstractAnimation* a : top->findChildren<QAbstractAnimation*>())
        if (a->state() == QAbstractAnimation::Running) return true;
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
        for (QObject* o : d->children())
            if (std::strcmp(o->metaObject()->className(), "QSingleShotTimer") == 0 && !d->registeredTimers(o).isEmpty())
                return true;
    return false;
}

std::string target_word(Step& st, bool optional) {
    if (st.words.empty() && optional) return {};
    if (st.words.size() != 1) throw UsageError("usage: " + st.def->usage);
    return st.words[0];
}

VM_UI_STEP(StepDef{"wait", BOTH, "wait MS",
                   [](Step& st) {
                       word_count(st, 1, 1);
                       st.data = int_word(st.words[0], "milliseconds", 0, 600000);
                   },
                   [](Session&, const Step&) {}, [](const Step& st) { return std::any_cast<int>(st.data); }});

VM_UI_STEP(StepDef{"idle", BOTH, "idle", no_words, [](Session& s, const Step& st) {
                       QElapsedTimer clock;
                       clock.start();
                       do {
                           Session::pump(20);
                           // A timer opened a modal dialog and the script went on in there.
                           if (!s.playing(st)) return;
                           if (clock.elapsed() > IDLE_MAX_MS && busy(s.top()))
                               s.missing(st,
                                         "the window is still busy after " + num::int_text(IDLE_MAX_MS / 1000) + " s");
                       } while (busy(s.top()));
                   }});

VM_UI_STEP(StepDef{"hold",
                   BOTH,
                   "hold FILE",
                   [](Step& st) {
                       st.data = text_arg(st.line.rest);
                       if (std::any_cast<const std::string&>(st.data).empty()) throw UsageError("hold needs a FILE");
                   },
                   [](Session&, const Step&) {},
                   {},
                   false,
                   [](const Step& st) {
                       std::error_code ec;
                       if (!std::filesystem::exists(std::any_cast<const std::string&>(st.data), ec)) return false;
                       // The keys and clicks a test gave before it made the file
                       // are taken before the record.
                       QGuiApplication::sync();
                       return true;
                   }});

VM_UI_STEP(StepDef{"answer", BOTH, "answer BUTTON [TEXT]",
                   [](Step& st) {
                       auto [button, rest] = take_word(st.line.rest);
                       if (button.text.empty()) throw UsageError("answer needs a BUTTON");
                       QueuedAnswer a;
                       a.button = button.text;
                       if (!rest.empty()) a.text = text_arg(rest);
                       st.data = a;
                   },
                   [](Session& s, const Step& st) { s.queue_answer(std::any_cast<const QueuedAnswer&>(st.data)); }});

VM_UI_STEP(StepDef{"dump", BOTH, "dump TARGET", [](Step& st) { st.data = target_word(st, false); },
                   [](Session& s, const Step& st) {
                       const Target t = s.target(std::any_cast<const std::string&>(st.data), st);
                       // A menu entry of a menu bar: its menu.
                       QMenu* menu = t.action ? t.action->menu() : qobject_cast<QMenu*>(t.widget);
                       if (t.action && !menu) {
                           s.extra()["dump"] = describe_actions({t.action});
                           return;
                       }
                       const Place* p = find_place(t.place, s.driver());
                       if (!menu && t.widget == t.root && p && p->actions && !p->dump_extra) {
                           s.extra()["dump"] = describe_actions(p->actions(s));
                           return;
                       }
                       if (menu) {
                           Json d = dump(menu);
                           d["entries"] = describe_actions(menu->actions(), menu);
                           s.extra()["dump"] = d;
                           return;
                       }
                       Json d = dump(t.widget);
                       if (t.widget == t.root && p && p->dump_extra) {
                           const Json more = p->dump_extra(s);
                           for (const auto& [k, v] : more.items()) d[k] = v;
                       }
                       s.extra()["dump"] = d;
                   }});

VM_UI_STEP(StepDef{"state", BOTH, "state [TARGET]", [](Step& st) { st.data = target_word(st, true); },
                   [](Session& s, const Step& st) {
                       std::string spec = std::any_cast<const std::string&>(st.data);
                       if (spec.empty()) spec = "dialog";
                       s.extra()["fields"] = state(s.target(spec, st).widget);
                   }});

VM_UI_STEP(StepDef{"png", BOTH, "png FILE",
                   [](Step& st) {
                       st.data = text_arg(st.line.rest);
                       if (std::any_cast<const std::string&>(st.data).empty()) throw UsageError("png needs a FILE");
                   },
                   [](Session& s, const Step& st) {
                       const auto& file = std::any_cast<const std::string&>(st.data);
                       export_image::write_png(s.top()->grab().toImage(), file);  // through the safe save
                       s.extra()["png"] = file;
                   }});

struct Grab {
    std::string target, file;
};

VM_UI_STEP(StepDef{"grab", BOTH, "grab TARGET FILE",
                   [](Step& st) {
                       word_count(st, 2, 2);
                       st.data = Grab{st.words[0], st.words[1]};
                   },
                   [](Session& s, const Step& st) {
                       const auto& g = std::any_cast<const Grab&>(st.data);
                       export_image::write_png(s.target(g.target, st).widget->grab().toImage(), g.file);
                       s.extra()["png"] = g.file;
                   }});

struct Size {
    int w = 0, h = 0;
};

VM_UI_STEP(StepDef{
    "window", BOTH, "window W H",
    [](Step& st) {
        word_count(st, 2, 2);
        st.data = Size{int_word(st.words[0], "width", 1, 20000), int_word(st.words[1], "height", 1, 20000)};
    },
    [](Session& s, const Step& st) {
        const auto& z = std::any_cast<const Size&>(st.data);
        s.top()->resize(z.w, z.h);
    }});

// The window driver's close is its own (window/step_close.cpp).
VM_UI_STEP(StepDef{"close", DIALOG, "close", no_words, [](Session& s, const Step&) { s.top()->close(); }});

VM_UI_STEP(StepDef{"clipboard", BOTH, "clipboard", no_words, [](Session& s, const Step&) {
                       const QClipboard* c = QGuiApplication::clipboard();
                       s.extra()["clipboard"] = c ? c->text().toStdString() : std::string();
                   }});

VM_UI_STEP(StepDef{"setting", BOTH, "setting KEY", [](Step& st) { st.data = target_word(st, false); },
                   [](Session& s, const Step& st) {
                       const auto& key = std::any_cast<const std::string&>(st.data);
                       const auto store = program_settings();
                       Json j = Json::object();
                       j[key] = variant_json(store->value(QString::fromStdString(key)));
                       s.extra()["setting"] = j;
                   }});

}  // namespace

}  // namespace vm::probe::ui
