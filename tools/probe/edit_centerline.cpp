// The centre line for `vmprobe edit` (tools/probe/edit_ops.h), as the
// canvas's centre-line tool calls it: two picked edges with their raw picks.
#include "core/model/document.h"
#include "engine/cadtools/centermark.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string centerline_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    const double ext = arg_number(args, 0);
    const Pt p1 = arg_point(args, 2), p2 = arg_point(args, 5);
    Edit ed = cadtools::centerline(doc, arg_entity(doc, args, 1, p1), p1, arg_entity(doc, args, 4, p2), p2, ext);
    // As the canvas: the axis layer is made, outside the undo step, just
    // before the push.
    doc.ensure_layer(AXIS_LAYER, 7);
    std::string msg = ed.msg;
    push(std::move(ed), "Oś między liniami");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"centerline",
                        "EXT ID1|@ X1 Y1 ID2|@ X2 Y2   (the axis between two straight edges: their mid-line or "
                        "the bisector of their angle)",
                        centerline_op});

}  // namespace
}  // namespace vm::probe
