// The edits that run at once on the selection: explode, join (which waits
// for one answer, the gap), remove duplicates, merge contours and erase,
// also through the Delete key. The rules are engine/oneshot/oneshot.h; this
// hands them the tab's document, selection and undo stack and shows what
// they answer. The contour overlays follow the document change by
// themselves.
#include <QUndoStack>

#include "engine/command_table.h"
#include "engine/oneshot/oneshot.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"

namespace vm::canvas {

namespace {

using Edit = oneshot::Outcome (*)(Document&, const std::set<int>&, const PushCommand&);

void show(Canvas& c, const oneshot::Outcome& o) {
    if (o.select) c.set_selection(*o.select);
    if (!o.prompt.empty()) c.say(o.prompt);
    c.update();
}

void run_edit(Canvas& c, Edit f) { show(c, f(c.doc, c.selected, qt_undo::pusher(c.undo))); }

}  // namespace

void install_one_shot(Registry& r) {
    r.on_run("explode", [](Canvas& c, std::string_view) { run_edit(c, oneshot::explode_selected); });
    r.on_run("overkill", [](Canvas& c, std::string_view id) {
        c.cmd.last_cmd = command_table::primary(id);
        run_edit(c, oneshot::overkill_selected);
    });
    r.on_run("merge", [](Canvas& c, std::string_view id) {
        c.cmd.last_cmd = command_table::primary(id);
        run_edit(c, oneshot::merge_selected);
    });
    r.on_run("join", [](Canvas& c, std::string_view id) {
        c.start_tool(std::make_unique<oneshot::JoinTool>(c.cmd.join_tol));
        if (!c.cmd.engine_tool) return;  // refused: nothing selected
        c.cmd.last_cmd = command_table::primary(id);
        c.setFocus();
    });
    r.on_run("erase", [](Canvas& c, std::string_view) { c.delete_selected(); });
    r.on_key(POINTER_IDLE - 1, [](Canvas& c, const KeyEvent& e) {
        if (e.key != Qt::Key_Delete) return false;
        c.delete_selected();
        return true;
    });
}

}  // namespace vm::canvas
