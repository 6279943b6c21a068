// The record's `dyn` while a drawing tool shows value fields (dynamic input
// on, a stage with fields): the open field's `key` (null when none), its
// `text` and `fresh` flag, and the tool's `locks` (key to value).
#include "gui/canvas/canvas.h"
#include "gui/canvas/draw.h"
#include "tools/probe/canvas/record_fields.h"

namespace vm::probe {
namespace {

VM_CANVAS_RECORD_FIELD(RecordField{"dyn", [](const canvas::Canvas& c) -> std::optional<Json> {
                                       if (!canvas::dyn_active(c)) return std::nullopt;
                                       const draw::DrawTool& t = *canvas::running_draw(c);
                                       const canvas::DynState& d = canvas::dyn_state(c);
                                       const auto keys = t.dyn_keys();
                                       const bool open = d.idx >= 0 && static_cast<std::size_t>(d.idx) < keys.size();
                                       return value_fields(
                                           open ? std::optional(keys[static_cast<std::size_t>(d.idx)]) : std::nullopt,
                                           d.text, d.fresh, t.locks);
                                   }});

}  // namespace
}  // namespace vm::probe
