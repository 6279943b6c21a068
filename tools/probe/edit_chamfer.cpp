// Chamfer for `vmprobe edit` (tools/probe/edit_ops.h), as the canvas's chamfer
// tool calls it: the first distance along the first pick, the second along
// the second; or every vertex of a polyline in whole mode.
#include "tools/probe/edit_corner.h"

namespace vm::probe {
namespace {

std::string chamfer_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    return corner_edit(doc, args, push, modify::CornerMode::Chamfer, 2, "Fazuj");
}

VM_PROBE_EDIT_OP(EditOp{"chamfer",
                        "A B ID1|@ X1 Y1 ID2|@ X2 Y2 | A B P ID|@ X Y   (cut the corner of two picked "
                        "lines, or every vertex of a polyline)",
                        chamfer_op});

}  // namespace
}  // namespace vm::probe
