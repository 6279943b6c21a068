// The library page in the window driver: the place `library` and its
// signals (a part to insert with its count and name, the folder a
// selection is to be added to, the request for another folder).
#include "gui/panels/library/library_panel.h"
#include "tools/probe/ui/targets.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

using panels::LibraryPanel;

VM_UI_PLACE(ui::Place{"library", ui::WINDOW, [](ui::Session& s) -> QWidget* { return &window_of(s).library_panel(); }});

VM_WINDOW_SIGNALS(Signals{
    "library", [](MainWindow& w, QObject* context, const Emit& send) {
        LibraryPanel* p = &w.library_panel();
        QObject::connect(p, &LibraryPanel::insert_requested, context,
                         [send](const library::Part& e, const QString& name) {
                             send(Json::array({"insert_requested", e.size(), name.toStdString()}));
                         });
        QObject::connect(p, &LibraryPanel::add_selection_requested, context, [send](const QString& f) {
            send(Json::array({"add_selection_requested", f.toStdString()}));
        });
        QObject::connect(p, &LibraryPanel::folder_change_requested, context,
                         [send] { send(Json::array({"folder_change_requested"})); });
    }});

}  // namespace

}  // namespace vm::probe::window
