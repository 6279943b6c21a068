// Explode for `vmprobe edit` (tools/probe/edit_ops.h), as the canvas's
// explode command runs it: the selection in ascending id order (every
// visible entity when no ids are given), the sources removed and their
// parts added in one undoable step "Rozbij"; with nothing to explode the
// message alone.
#include "core/edit/explode.h"
#include "core/model/document.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string explode_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    const explode::ExplodeResult r = explode::explode_selection(arg_selection(doc, args, 0));
    const std::string msg = r.summary();
    if (!r.empty()) push(r.to_edit(), "Rozbij");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"explode",
                        "[ID...]   (polylines, dimensions, leaders, hatches and laser texts into their parts; no ids: "
                        "every visible entity)",
                        explode_op});

}  // namespace
}  // namespace vm::probe
