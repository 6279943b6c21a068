// The record's fixed keys after `step` and `line`: `prompt` (the prompt
// line), `status` (the status bar's message, null without one), `tool`
// (the active canvas's running command), `selection` (the ids, or
// {"count": n} past SELECTION_IDS), `undo` (`count`,
// `index`, `clean`, `text` of the newest done step), `tabs` (each tab's
// `title`, the active one marked), `focus` (place, name and kind of the
// focused control), `signals` (what the window's places sent during the
// step, links handed to the desktop and new clipboard texts), `timing`
// with --timing (timing.h).
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QUndoStack>

#include "gui/canvas/canvas.h"
#include "tools/probe/ui/describe.h"
#include "tools/probe/ui/targets.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

std::string s(const QString& q) { return q.toStdString(); }

// The window places, tried for the focused control (the innermost wins).
constexpr const char* FOCUS_PLACES[] = {"window", "tabs",    "optbar", "cmd",  "prompt", "status", "panel",
                                        "strip",  "overlay", "parts",  "calc", "dialog", "menu"};

VM_WINDOW_FIELD(Field{"prompt", 10,
                      [](WindowSession& w) -> std::optional<Json> { return s(w.window().prompt_line().text()); }});

VM_WINDOW_FIELD(Field{"status", 20, [](WindowSession& w) -> std::optional<Json> {
                          auto* bar = w.window().findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
                          if (!bar || bar->currentMessage().isEmpty()) return Json(nullptr);
                          return s(bar->currentMessage());
                      }});

VM_WINDOW_FIELD(Field{"tool", 30, [](WindowSession& w) -> std::optional<Json> {
                          const auto& c = w.window().canvas();
                          return c.cmd.tool ? Json(*c.cmd.tool) : Json(nullptr);
                      }});

// Every id while there are at most SELECTION_IDS; a larger selection (select
// all on millions of objects) as {"count": n}: its ids would make each record
// megabytes long and could take the memory the step is about.
constexpr std::size_t SELECTION_IDS = 100000;

VM_WINDOW_FIELD(Field{"selection", 40, [](WindowSession& w) -> std::optional<Json> {
                          const auto& sel = w.window().canvas().selected;
                          if (sel.size() > SELECTION_IDS) return Json{{"count", sel.size()}};
                          return Json(std::vector<int>(sel.begin(), sel.end()));
                      }});

VM_WINDOW_FIELD(Field{"undo", 50, [](WindowSession& w) -> std::optional<Json> {
                          const QUndoStack& u = w.window().undo();
                          Json j = Json::object();
                          j["count"] = u.count();
                          j["index"] = u.index();
                          j["clean"] = u.isClean();
                          j["text"] = u.index() > 0 ? Json(s(u.text(u.index() - 1))) : Json(nullptr);
                          return j;
                      }});

VM_WINDOW_FIELD(Field{"tabs", 60, [](WindowSession& w) -> std::optional<Json> {
                          const auto& bar = w.window().doc_bar();
                          Json a = Json::array();
                          for (int i = 0; i < bar.count(); ++i) {
                              Json t{{"title", s(bar.tabText(i))}};
                              if (i == bar.currentIndex()) t["active"] = true;
                              a.push_back(t);
                          }
                          return a;
                      }});

VM_WINDOW_FIELD(Field{"focus", 80, [](WindowSession& w) -> std::optional<Json> {
                          QWidget* f = QApplication::focusWidget();
                          if (!f) return Json(nullptr);
                          std::string place;
                          QWidget* best = nullptr;
                          for (const char* name : FOCUS_PLACES) {
                              const ui::Place* p = ui::find_place(name, ui::WINDOW);
                              QWidget* root = p && p->widget ? p->widget(w) : nullptr;
                              if (!root || (root != f && !root->isAncestorOf(f))) continue;
                              if (!best || best->isAncestorOf(root)) best = root, place = name;
                          }
                          Json j = Json::object();
                          j["place"] = place.empty() ? Json(nullptr) : Json(place);
                          j["name"] =
                              s(f->objectName().isEmpty() ? QString(f->metaObject()->className()) : f->objectName());
                          j["kind"] = ui::kind_of(f);
                          return j;
                      }});

VM_WINDOW_FIELD(Field{"signals", 90, [](WindowSession& w) -> std::optional<Json> { return w.take_events(); }});

// With --timing (timing.h).
VM_WINDOW_FIELD(Field{"timing", 95, [](WindowSession& w) -> std::optional<Json> {
                          if (!w.timing()) return std::nullopt;
                          return w.timing()->take();
                      }});

}  // namespace

}  // namespace vm::probe::window
