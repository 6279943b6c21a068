// Break for `vmprobe edit` (tools/probe/edit_ops.h), as the canvas's break
// tool calls it: the object, its raw pick, and the second point for a break
// between two points.
#include "core/model/document.h"
#include "engine/cadtools/break.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string break_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    const Pt p1 = arg_point(args, 1);
    std::optional<Pt> p2;
    if (args.size() > 3) p2 = arg_point(args, 3);
    Edit ed = cadtools::break_entity(doc, arg_entity(doc, args, 0, p1), p1, p2);
    std::string msg = ed.msg;
    push(std::move(ed), "Przerwij");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"break", "ID|@ X1 Y1 [X2 Y2]   (remove ID between the two points, or cut it at one)",
                        break_op});

}  // namespace
}  // namespace vm::probe
