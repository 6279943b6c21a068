// Merge contours for `vmprobe edit` (tools/probe/edit_ops.h), as the canvas
// runs it: the selection sorted by id, one step "Scal kontury" when the
// result is not empty, its summary in every case.
#include "engine/merge/merge.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string merge_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    merge::MergeResult r = merge::merge_contours(arg_selection(doc, args, 0));
    const std::string msg = r.summary();
    if (!r.empty()) {
        Edit e;
        e.removes = r.removes;
        e.adds = r.adds;
        e.msg = msg;
        push(std::move(e), "Scal kontury");
    }
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"merge", "[ID...]   (outer outlines of the shapes the selection forms; no ids: every visible entity)",
                        merge_op});

}  // namespace
}  // namespace vm::probe
