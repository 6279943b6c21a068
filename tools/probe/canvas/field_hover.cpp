// The record's `hover`: the id of the highlighted entity, when there is one.
#include "gui/canvas/canvas.h"
#include "tools/probe/canvas/record_fields.h"

namespace vm::probe {
namespace {

VM_CANVAS_RECORD_FIELD(RecordField{"hover", [](const canvas::Canvas& c) -> std::optional<Json> {
                                       if (!c.ptr.hover_id) return std::nullopt;
                                       return Json(*c.ptr.hover_id);
                                   }});

}  // namespace
}  // namespace vm::probe
