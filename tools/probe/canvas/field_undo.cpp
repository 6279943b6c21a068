// The record's `undo`: the tab's undo stack (`count`, `index`, and `text`,
// the next undo's name, "" when there is none), once it holds a step.
#include <QUndoStack>

#include "gui/canvas/canvas.h"
#include "tools/probe/canvas/record_fields.h"

namespace vm::probe {
namespace {

VM_CANVAS_RECORD_FIELD(RecordField{"undo", [](const canvas::Canvas& c) -> std::optional<Json> {
                                       const QUndoStack& u = c.undo;
                                       if (u.count() == 0) return std::nullopt;
                                       Json j = Json::object();
                                       j["count"] = u.count();
                                       j["index"] = u.index();
                                       j["text"] = u.undoText().toStdString();
                                       return j;
                                   }});

}  // namespace
}  // namespace vm::probe
