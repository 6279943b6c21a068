// The record's `xd` while the distance and angle fields of move, copy or
// stretch are on: the field typed (`key` "dist" or "ang", null when none),
// its `text` and `fresh` flag, and the `locks` (key to value).
#include "gui/canvas/canvas.h"
#include "gui/canvas/transform.h"
#include "tools/probe/canvas/record_fields.h"

namespace vm::probe {
namespace {

VM_CANVAS_RECORD_FIELD(RecordField{
    "xd", [](const canvas::Canvas& c) -> std::optional<Json> {
        if (!canvas::xd_on(c)) return std::nullopt;
        const xform::XdFields& f = canvas::xd_state(c);
        const bool open = f.idx == 0 || f.idx == 1;
        return value_fields(open ? std::optional(std::string(f.idx == 1 ? xform::ANG : xform::DIST)) : std::nullopt,
                            f.text, f.fresh, f.locks);
    }});

}  // namespace
}  // namespace vm::probe
