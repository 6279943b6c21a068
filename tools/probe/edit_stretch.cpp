// Stretch for `vmprobe edit` (tools/probe/edit_ops.h): the window's two
// corners, the vector, and the selected ids; without ids, every visible
// entity in drawing order (what a crossing window may select: objects with
// no point inside change nothing).
#include "core/model/document.h"
#include "engine/modify/stretch.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string stretch_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    const Pt c1 = arg_point(args, 0), c2 = arg_point(args, 2), d = arg_point(args, 4);
    std::vector<int> ids;
    for (std::size_t i = 6; i < args.size(); ++i) ids.push_back(arg_entity(doc, args, i, {}));
    if (args.size() <= 6)
        for (const auto& e : doc.visible_entities()) ids.push_back(e->id);
    Edit ed = modify::stretch(doc, ids, c1, c2, d.x, d.y);
    std::string msg = ed.msg;
    push(std::move(ed), "Rozciągnij");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"stretch",
                        "X1 Y1 X2 Y2 DX DY [ID...]   (move the points inside the window by DX DY; "
                        "default ids: every visible entity)",
                        stretch_op});

}  // namespace
}  // namespace vm::probe
