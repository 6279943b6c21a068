// Fillet for `vmprobe edit` (tools/probe/edit_ops.h), as the canvas's fillet
// tool calls it: two picked objects with their raw picks, or one polyline in
// whole mode, with the tool's radius.
#include "tools/probe/edit_corner.h"

namespace vm::probe {
namespace {

std::string fillet_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    return corner_edit(doc, args, push, modify::CornerMode::Fillet, 1, "Zaokrąglij");
}

VM_PROBE_EDIT_OP(EditOp{"fillet",
                        "R ID1|@ X1 Y1 ID2|@ X2 Y2 | R P ID|@ X Y   (round the corner of two picked "
                        "objects, or every vertex of a polyline)",
                        fillet_op});

}  // namespace
}  // namespace vm::probe
