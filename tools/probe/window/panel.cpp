// The side panel in the window driver: the places `panel` (the host with its
// tabs, found by page key or title, and its pin `#pin`), `strip` and
// `overlay` (the icon strip and the slide-out frame of the unpinned panel,
// there once the window has them), the record's `panel` (`key` of the page
// shown, `shown`, `locked`, `side`, `overlay`) and the host's signals.

#include "gui/panels/side_panel.h"
#include "tools/probe/ui/targets.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

using ui::Place;
using ui::Session;

QWidget* overlay_of(MainWindow& w) { return w.findChild<QWidget*>("paneloverlay"); }

VM_UI_PLACE(Place{"panel", ui::WINDOW, [](Session& s) -> QWidget* { return &window_of(s).side_panel(); }});

// The strip and the overlay are places only while the panel is unpinned.
VM_UI_PLACE(Place{"strip", ui::WINDOW, [](Session& s) -> QWidget* {
                      MainWindow& w = window_of(s);
                      return w.panel_locked() ? nullptr : w.findChild<panels::PanelStrip*>("panelstrip");
                  }});

VM_UI_PLACE(Place{"overlay", ui::WINDOW, [](Session& s) -> QWidget* {
                      MainWindow& w = window_of(s);
                      return w.panel_locked() ? nullptr : overlay_of(w);
                  }});

VM_WINDOW_FIELD(Field{"panel", 70, [](WindowSession& ws) -> std::optional<Json> {
                          MainWindow& w = ws.window();
                          const panels::SidePanel& p = w.side_panel();
                          const auto key = p.current_key();
                          const QWidget* overlay = overlay_of(w);
                          Json j = Json::object();
                          j["key"] = key ? Json(key->toStdString()) : Json(nullptr);
                          j["shown"] = p.isVisible();
                          j["locked"] = p.locked();
                          j["side"] = w.panel_side().toStdString();
                          j["overlay"] = overlay && overlay->isVisible();
                          return j;
                      }});

VM_WINDOW_SIGNALS(Signals{"panel", [](MainWindow& w, QObject* context, const Emit& send) {
                              panels::SidePanel* p = &w.side_panel();
                              QObject::connect(p, &panels::SidePanel::lock_toggled, context, [send](bool on) {
                                  send(Json::array({"lock_toggled", on}));
                              });
                              QObject::connect(p, &panels::SidePanel::key_changed, context, [send](const QString& k) {
                                  send(Json::array({"key_changed", k.toStdString()}));
                              });
                          }});

}  // namespace

}  // namespace vm::probe::window
