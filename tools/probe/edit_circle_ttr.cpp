// The tangent circle for `vmprobe edit` (tools/probe/edit_ops.h), as the
// canvas's tangent-circle tool calls it: two picked objects with their raw
// picks and the tool's radius.
#include "core/model/document.h"
#include "engine/cadtools/circle_ttr.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string circle_ttr_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    const double R = arg_number(args, 0);
    const Pt p1 = arg_point(args, 2), p2 = arg_point(args, 5);
    Edit ed = cadtools::circle_ttr(doc, arg_entity(doc, args, 1, p1), p1, arg_entity(doc, args, 4, p2), p2, R);
    std::string msg = ed.msg;
    push(std::move(ed), "Okrąg styczny");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"circle_ttr", "R ID1|@ X1 Y1 ID2|@ X2 Y2   (a circle of radius R touching both picked objects)",
                        circle_ttr_op});

}  // namespace
}  // namespace vm::probe
