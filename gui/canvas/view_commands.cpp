// Commands that complete at once on the view, the drafting aids, the undo
// history and the selection, and those that only ask the main window for a
// dialog or a view action.
#include <QUndoStack>

#include "engine/command_table.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"

namespace vm::canvas {

namespace {

std::string on_off(bool v) { return v ? "WŁ" : "WYŁ"; }

void remember(Canvas& c, std::string_view id) { c.cmd.last_cmd = command_table::primary(id); }

}  // namespace

void install_view_commands(Registry& r) {
    r.on_run("fit", [](Canvas& c, std::string_view) { c.fit(); });
    r.on_run("redraw", [](Canvas& c, std::string_view) {
        // The contour caches go with the overlays that keep them.
        c.say("Widok odświeżony.");
    });
    r.on_run("toggle:ortho", [](Canvas& c, std::string_view) {
        c.aids.ortho = !c.aids.ortho;
        c.say("ORTO: " + on_off(c.aids.ortho));
    });
    r.on_run("toggle:osnap", [](Canvas& c, std::string_view) {
        c.aids.osnap = !c.aids.osnap;
        c.say("Punkty charakterystyczne: " + on_off(c.aids.osnap));
    });
    r.on_run("undo", [](Canvas& c, std::string_view) { c.undo.undo(); });
    r.on_run("redo", [](Canvas& c, std::string_view) { c.undo.redo(); });
    r.on_run("all", [](Canvas& c, std::string_view) {
        std::vector<int> ids;
        c.doc.for_each_visible([&](const EntityPtr& e) { ids.push_back(e->id); });
        c.set_selection(ids);
    });
    for (const char* id : {"text", "text_laser"})
        r.on_run(id, [](Canvas& c, std::string_view cmd) {
            emit c.text_requested(cmd == "text_laser");
            remember(c, cmd);
        });
    r.on_run("underlay", [](Canvas& c, std::string_view) { emit c.underlay_requested(); });
    for (const char* id : {"check", "fill"})
        r.on_run(id, [](Canvas& c, std::string_view cmd) {
            emit c.view_toggle_requested(QString::fromUtf8(cmd.data(), static_cast<qsizetype>(cmd.size())));
            remember(c, cmd);
        });
}

}  // namespace vm::canvas
