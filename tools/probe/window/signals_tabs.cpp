// Signals of the `tabs` place: the tab row's current tab changing and a
// tab's close cross (or middle click) asking to close it.
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

VM_WINDOW_SIGNALS(Signals{"tabs", [](MainWindow& w, QObject* context, const Emit& send) {
                              DocTabBar* bar = &w.doc_bar();
                              QObject::connect(bar, &QTabBar::currentChanged, context, [send](int i) {
                                  send(Json::array({"currentChanged", i}));
                              });
                              QObject::connect(bar, &QTabBar::tabCloseRequested, context, [send](int i) {
                                  send(Json::array({"tabCloseRequested", i}));
                              });
                          }});

}  // namespace

}  // namespace vm::probe::window
