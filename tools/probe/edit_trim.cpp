// Trim, fence trim and extend for `vmprobe edit` (tools/probe/edit_ops.h),
// as the canvas's pick tools call them: the entity and the raw pick point.
#include "core/model/document.h"
#include "engine/modify/extend.h"
#include "engine/modify/trim.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string trim_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    const Pt pick = arg_point(args, 1);
    Edit ed = modify::trim(doc, arg_entity(doc, args, 0, pick), pick);
    std::string msg = ed.msg;
    push(std::move(ed), "Utnij");
    return msg;
}

// Every piece the fence crosses, in order from its start, in one request:
// points on no single object or refused by trim are skipped.
std::string fence_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    std::string msg;
    for (const Pt& p : modify::fence_points(doc, arg_point(args, 0), arg_point(args, 2))) {
        const std::optional<int> id = modify::entity_at(doc, p);
        if (!id) continue;
        try {
            Edit ed = modify::trim(doc, *id, p);
            msg = ed.msg;
            push(std::move(ed), "Utnij");
        } catch (const EditError&) {
            // the fence trim goes on with the next point, as the canvas does
        }
    }
    return msg;
}

std::string extend_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    const Pt pick = arg_point(args, 1);
    Edit ed = modify::extend(doc, arg_entity(doc, args, 0, pick), pick);
    std::string msg = ed.msg;
    push(std::move(ed), "Wydłuż");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"trim", "ID|@ X Y   (the piece of ID between the nearest cuts around the pick X Y)", trim_op});
VM_PROBE_EDIT_OP(EditOp{"fence", "X1 Y1 X2 Y2   (trim at every crossing of the fence line)", fence_op});
VM_PROBE_EDIT_OP(EditOp{"extend", "ID|@ X Y   (the end of ID nearer the pick X Y to the next boundary)", extend_op});

}  // namespace
}  // namespace vm::probe
