// Erasing the selection: the Delete key in the empty command line (and the
// erase command once its family joins) deletes the selected objects as one
// undo step. The document's change then empties the selection.
#include <QUndoStack>

#include <vector>

#include "core/geom/num.h"
#include "engine/commands/entity_cmds.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"

namespace vm::canvas {

void Canvas::delete_selected() {
    if (selected.empty()) return;
    const std::vector<int> ids(selected.begin(), selected.end());
    qt_undo::push(undo, std::make_unique<DeleteEntitiesCmd>(doc, ids));
    say("Usunięto obiektów: " + num::int_text(static_cast<long long>(ids.size())));
}

}  // namespace vm::canvas
