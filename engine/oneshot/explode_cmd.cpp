#include "engine/oneshot/explode_cmd.h"

#include "engine/commands/edit_cmd.h"
#include "engine/commands/state_cmds.h"
#include "engine/oneshot/oneshot.h"

namespace vm::oneshot {

ExplodeCmd::ExplodeCmd(Document& doc, Edit edit, std::vector<NotedDim> noted)
    : Command("Rozbij"), doc_(doc), parts_(edit.adds), noted_(std::move(noted)) {
    edit_ = std::make_unique<EditCmd>(doc, std::move(edit), "Rozbij");
}

ExplodeCmd::~ExplodeCmd() = default;

std::size_t ExplodeCmd::held_bytes() const {
    // The parts are the edit's additions, counted there.
    std::size_t n = edit_ ? edit_->held_bytes() : 0;
    for (const auto& d : dims_) n += d->held_bytes();
    return n;
}

void ExplodeCmd::apply() {
    if (first_) {
        first_apply();
        first_ = false;
        return;
    }
    edit_->apply();
    for (const auto& c : dims_) c->apply();
}

void ExplodeCmd::revert() {
    for (auto it = dims_.rbegin(); it != dims_.rend(); ++it) (*it)->revert();
    edit_->revert();
}

void ExplodeCmd::first_apply() {
    edit_->apply();  // the parts get their ids; bound dimensions re-linked the common way
    for (const NotedDim& n : noted_) {
        Entity* e = doc_.entities.get(n.id);
        if (!e || e->kind() != Kind::Dimension) continue;
        AssocMap want = n.assoc;
        for (const NotedLink& l : n.links) {
            const auto hit = l.circle ? find_circle_ref(parts_, l.c) : find_point_ref(parts_, l.p);
            if (hit)
                want.set(l.key, *hit);
            else
                want.erase(l.key);
        }
        if (static_cast<const Dimension&>(*e).assoc == want) continue;
        EntityPtr before = e->state();
        EntityPtr after = e->state();
        static_cast<Dimension&>(*after).assoc = std::move(want);
        auto cmd = std::make_unique<ChangeStateCmd>(doc_, n.id, std::move(before), std::move(after), "Wymiar");
        cmd->apply();
        dims_.push_back(std::move(cmd));
    }
}

}  // namespace vm::oneshot
