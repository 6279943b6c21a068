// Remove duplicates for `vmprobe edit` (tools/probe/edit_ops.h), over what
// the canvas takes with nothing selected: every visible entity, in ascending
// id order, and one undoable step when there is anything to do. The message
// is the result's summary itself, without the canvas's whole-drawing note.
#include <algorithm>

#include "core/analysis/overkill.h"
#include "core/model/document.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string overkill_op(Document& doc, const std::vector<std::string>&, const PushEdit& push) {
    std::vector<const Entity*> ents;
    for (const auto& e : doc.entities)
        if (doc.is_visible(*e)) ents.push_back(e.get());
    std::sort(ents.begin(), ents.end(), [](const Entity* a, const Entity* b) { return a->id < b->id; });
    const analysis::OverkillResult r = analysis::overkill(ents);
    const std::string msg = r.summary();
    if (r.empty()) return msg;
    Edit ed = r.to_edit(ents);
    ed.msg = msg;
    push(std::move(ed), "Usuń duplikaty");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"overkill", "  (duplicates, zero-length objects and overlaps of the whole visible drawing)",
                        overkill_op});

}  // namespace
}  // namespace vm::probe
