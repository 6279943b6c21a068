// Centre marks for `vmprobe edit` (tools/probe/edit_ops.h), as the canvas's
// centre-mark tool calls them: once for the objects selected before the
// command (no pick), or once for one clicked object with its raw pick.
#include "core/model/document.h"
#include "engine/cadtools/centermark.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string centermark_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    const double ext = arg_number(args, 0);
    Edit ed;
    if (args.size() > 1 && args[1] == "pick") {
        const Pt p = arg_point(args, 3);
        ed = cadtools::centermark(doc, {arg_entity(doc, args, 2, p)}, ext, p);
    } else {
        std::vector<int> ids;
        for (const Entity* e : arg_selection(doc, args, 1)) ids.push_back(e->id);
        ed = cadtools::centermark(doc, ids, ext);
    }
    // As the canvas: the axis layer is made, outside the undo step, just
    // before the push.
    doc.ensure_layer(AXIS_LAYER, 7);
    std::string msg = ed.msg;
    push(std::move(ed), "Oś otworu");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"centermark",
                        "EXT [ID...] | EXT pick ID|@ X Y   (axis crosses on the holes among the ids, default every "
                        "visible entity, or on the one picked)",
                        centermark_op});

}  // namespace
}  // namespace vm::probe
