// The detail layout for `vmprobe edit` (tools/probe/edit_ops.h), as the main
// window's command does it: the automatic dimension scale and the positions
// are refreshed, the entities of an earlier layout are deleted and the new
// details added in one undoable step, then the dimensions' bindings to the
// copies become id bindings.
#include <algorithm>
#include <set>

#include "core/document.h"
#include "core/num.h"
#include "engine/layout/layout.h"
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
    Edit ed;
    ed.removes = layout::existing_layout_ids(doc);
    layout::Layout l = layout::layout_groups(doc, doc.part_groups, doc.dimscale);
    ed.adds = l.ents;
    const auto details = std::count_if(l.ents.begin(), l.ents.end(),
                                       [](const EntityPtr& e) { return e->layer == layout::LABEL_LAYER; });
    const std::string msg = "Rozmieszczono detale: " + num::int_text(static_cast<long long>(details));
    if (ed.empty()) return msg;
    ed.msg = msg;
    push(std::move(ed), "Rozmieść detale");
    layout::finalize_assoc(l.dims);
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"layout", "  (dimensioned details of every position beside the assembly)", layout_op});

}  // namespace
}  // namespace vm::probe
