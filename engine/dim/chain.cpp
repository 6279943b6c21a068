// Chain and baseline dimensions in the dimension tool: the start from a
// selected or picked linear or aligned dimension, or from the first
// dimension placed as a linear one; then one linear dimension per click,
// each its own undo step, with no confirmation.
#include <cmath>

#include "core/model/document.h"
#include "engine/commands/entity_cmds.h"
#include "engine/dim/answer.h"
#include "engine/dim/dim_tool.h"

namespace vm::dimtool {

void DimTool::chain_begin(const tool::Context&) {
    // `_chain_base_candidate`: the first linear or aligned dimension among
    // those selected when the tool started.
    for (int id : noted_dims_)
        if (const Entity* e = doc_.entities.get(id); e && linear_or_aligned(*e)) {
            chain_ = chain_start(static_cast<const Dimension&>(*e), std::nullopt, mem_.kind);
            return;
        }
}

tool::Answer DimTool::chain_commit_first(std::shared_ptr<Dimension> d) {
    add(d, chain_undo_text(mem_.kind));
    reset();
    chain_ = chain_start(*d, std::nullopt, mem_.kind);
    return say(d->display_text() + " — dodano.  " + prompt());
}

tool::Answer DimTool::chain_click(const tool::Context& cx, const Pointer& at) {
    if (chain_pick_) {
        const auto id = tool::pick(cx, at.raw, linear_or_aligned);
        const Entity* e = id ? doc_.entities.get(*id) : nullptr;
        if (!e) return say(std::string(MSG_CHAIN_NOT_DIM));
        chain_pick_ = false;
        chain_ = chain_start(static_cast<const Dimension&>(*e), at.raw, mem_.kind);
        return say(prompt());
    }
    if (!chain_) return {};
    std::shared_ptr<Dimension> d = chain_build(*chain_, at.snapped, mem_.kind, doc_);
    if (!d) return say(std::string(MSG_CHAIN_ZERO));
    // A typed point so far away that the dimension measures past the
    // largest number places nothing.
    if (!std::isfinite(d->measurement())) return say(std::string(MSG_CHAIN_POINT));
    if (at.snap_ref) d->assoc.set("p2", Binding{at.snap_ref->id, at.snap_ref->ref});
    add(d, chain_undo_text(mem_.kind));
    if (mem_.kind == ToolKind::Continue) {
        chain_->frm = d->p2;
        chain_->ref = at.snap_ref;
    } else {
        ++chain_->rows;
    }
    return say(d->display_text() + " — dodano.  " + prompt());
}

tool::Answer DimTool::chain_input(const tool::Context& cx, std::string_view t, std::string_view up) {
    if (one_of(up, {"W", "WYBIERZ", "S", "SELECT"})) {
        chain_.reset();
        chain_pick_ = true;
        reset();
        return say(prompt());
    }
    if ((chain_ || chain_pick_) && one_of(up, {"N", "NOWY", "PUNKT"})) {
        chain_.reset();
        chain_pick_ = false;
        reset();
        return say(prompt());
    }
    if (chain_pick_) return say(std::string(MSG_CHAIN_PICK_TEXT));
    if (!chain_) return {};
    const auto p = typed_point(t, chain_->frm);
    if (!p) return say(std::string(MSG_CHAIN_POINT));
    return typed_click(cx, *p);
}

}  // namespace vm::dimtool
