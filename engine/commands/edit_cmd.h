// The undo command of an editing operation's result (core/model/edit.h), with the
// re-linking of the dimensions bound to the geometry it changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/edit.h"
#include "engine/command.h"
#include "engine/commands/detail.h"
#include "engine/commands/entity_cmds.h"

namespace vm {

// Applies an editing operation's result: changes, removals and additions,
// then moves the links of dimensions bound to changed or removed geometry to
// where that geometry went (or drops them). The dimensions re-linked so are
// part of the step: their states before and after are set by revert and
// apply, and each step reports them as modified; so are the places of bound
// dimensions that followed the changed geometry, and the layers made for
// the added entities. Undo puts removed entities back in their places of
// the drawing's order.
class EditCmd : public Command {
public:
    using Remaps = std::vector<Remap>;
    EditCmd(Document& doc, Edit edit, std::string_view text = "Edycja", std::optional<Remaps> remap = std::nullopt);
    void apply() override;
    void revert() override;
    std::size_t held_bytes() const override;

private:
    // Where a link pointed before the change.
    struct LinkPos {
        enum class Tag { None, Point, Circle } tag = Tag::None;
        Pt p;
        RefCircle c;
    };
    struct DimRecord {
        EntityPtr dim;
        EntityPtr before;
        EntityPtr after;
        std::vector<std::pair<std::string, LinkPos>> links;
        bool relinked = false;
    };

    void first_apply();
    void record_links(const std::vector<int>& touched);
    void relink(const std::vector<int>& touched);
    std::optional<Binding> search(const LinkPos& pos, int pointed, const std::vector<Entity*>& cands) const;
    void apply_changes();
    void remove_removed();
    // Sets the relinked dimensions still present to their states before or after.
    void set_relinked(bool before);
    bool present(const Entity& e) const { return doc_.entities.get(e.id) == &e; }

    Document& doc_;
    Edit edit_;
    std::optional<Remaps> remap_;
    StateMap before_;                 // changed entities present when made
    std::vector<EntityPtr> removed_;  // removed entities present when made
    std::vector<DimRecord> dims_;
    cmd_detail::Followers followers_;
    cmd_detail::MadeLayers layers_;
    bool first_ = true;
};

}  // namespace vm
