// The parts page in the window driver: the place `parts` and its signals
// (the five buttons', a row's click and double click with its number).
#include "gui/panels/parts_panel.h"
#include "tools/probe/ui/targets.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

using panels::PartsPanel;

VM_UI_PLACE(ui::Place{"parts", ui::WINDOW, [](ui::Session& s) -> QWidget* { return &window_of(s).parts_panel(); }});

// The signals without arguments, by name.
struct Plain {
    const char* name;
    void (PartsPanel::*signal)();
};
constexpr Plain PLAIN[] = {
    {"detect", &PartsPanel::detect},
    {"layout", &PartsPanel::layout},
    {"dim_in_place", &PartsPanel::dim_in_place},
    {"from_selection", &PartsPanel::from_selection},
    {"remove_group", &PartsPanel::remove_group},
};

VM_WINDOW_SIGNALS(Signals{"parts", [](MainWindow& w, QObject* context, const Emit& send) {
                              PartsPanel* p = &w.parts_panel();
                              for (const Plain& s : PLAIN) {
                                  const std::string name = s.name;
                                  QObject::connect(p, s.signal, context, [send, name] { send(Json::array({name})); });
                              }
                              QObject::connect(p, &PartsPanel::group_clicked, context, [send](int n) {
                                  send(Json::array({"group_clicked", n}));
                              });
                              QObject::connect(p, &PartsPanel::rename, context, [send](int n) {
                                  send(Json::array({"rename", n}));
                              });
                          }});

}  // namespace

}  // namespace vm::probe::window
