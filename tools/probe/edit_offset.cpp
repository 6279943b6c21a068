// Offset for `vmprobe edit` (tools/probe/edit_ops.h), as the offset tool's
// confirming click calls it: the entity, the distance and the side point.
#include "core/model/document.h"
#include "engine/modify/offset.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string offset_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    const double d = arg_number(args, 1);
    const Pt side = arg_point(args, 2);
    Edit ed = modify::offset(doc, arg_entity(doc, args, 0, side), d, side);
    std::string msg = ed.msg;
    push(std::move(ed), "Odsuń");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"offset", "ID|@ D X Y   (a copy of ID at distance D on the side of the point X Y)", offset_op});

}  // namespace
}  // namespace vm::probe
