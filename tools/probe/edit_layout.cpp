// The detail layout for `vmprobe edit` (tools/probe/edit_ops.h), through the
// program's own step (engine/layout/layout_step.h): the automatic dimension
// scale and the positions are refreshed, then one step "Rozłóż detale"
// replaces an earlier layout and the dimensions' bindings to the copies
// become id bindings.
#include <set>

#include "core/model/document.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_step.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string layout_op(Document& doc, const std::vector<std::string>&, const PushEdit& push) {
    doc.auto_dimscale();
    // Positions come from everything but an earlier layout.
    std::set<int> ids;
    for (const auto& e : doc.entities)
        if (!layout::is_layout_layer(e->layer)) ids.insert(e->id);
    doc.part_groups = analysis::detect_parts(doc, ids);
    const layout::LayoutDone done = layout::lay_out(doc, doc.part_groups, push.command);
    return layout::layout_message(done.positions, done.dims);
}

VM_PROBE_EDIT_OP(EditOp{"layout", "  (dimensioned details of every position beside the assembly)", layout_op});

}  // namespace
}  // namespace vm::probe
