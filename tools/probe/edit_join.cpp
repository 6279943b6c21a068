// Join into polylines for `vmprobe edit` (tools/probe/edit_ops.h), as the
// canvas's join command runs it: the selection in ascending id order (every
// visible entity when no ids are given), one undoable step "Połącz" when
// polylines are made, and the result's summary for the tolerance as given.
#include "core/edit/join.h"
#include "core/model/document.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string join_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    const double tol = args.empty() ? join::DEFAULT_TOL : arg_number(args, 0);
    const join::JoinResult r = join::join(arg_selection(doc, args, 1), tol);
    const std::string msg = r.summary(tol);
    if (!r.adds.empty()) push(r.to_edit(tol), "Połącz");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"join",
                        "[TOL [ID...]]   (lines, arcs and open polylines meeting within TOL mm, default 0.1, "
                        "into polylines; no ids: every visible entity)",
                        join_op});

}  // namespace
}  // namespace vm::probe
