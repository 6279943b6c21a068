// The identical-shape search for `vmprobe edit` (tools/probe/edit_ops.h):
// the visible entities shaped like the given ones. It changes nothing; the
// answer adds `selected` (the ids found, ascending) and `summary` (pairs of
// description and count), and the message is the selection note.
#include "core/edit/similar.h"
#include "core/geom/num.h"
#include "core/model/document.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string same_op(Document& doc, const std::vector<std::string>& args, const PushEdit&) {
    std::vector<int> ids;
    for (const std::string& a : args) {
        const auto v = num::parse_int(a);
        if (!v) throw UsageError("not an entity id: " + a);
        ids.push_back(static_cast<int>(*v));
    }
    std::vector<const Entity*> visible;
    for (const auto& e : doc.visible_entities()) visible.push_back(e.get());
    const similar::Identical r = similar::find_identical(visible, ids);
    Json pairs = Json::array();
    for (const auto& [text, count] : r.summary) pairs.push_back(Json::array({text, count}));
    report_field("selected", r.ids);
    report_field("summary", std::move(pairs));
    if (ids.empty()) return std::string(similar::NOTHING_SELECTED_MSG);
    return similar::selection_note(r);
}

VM_PROBE_EDIT_OP(EditOp{"same", "ID...   (the visible entities of the same shape as the given ones; changes nothing)",
                        same_op});

}  // namespace
}  // namespace vm::probe
