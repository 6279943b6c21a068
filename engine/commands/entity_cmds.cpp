#include "engine/commands/entity_cmds.h"

#include <algorithm>

#include "core/edit/clip.h"
#include "engine/commands/detail.h"

namespace vm {

using cmd_detail::add_new_entities;
using cmd_detail::counted;
using cmd_detail::unique_ids;

// --- AddEntitiesCmd -------------------------------------------------------------

AddEntitiesCmd::AddEntitiesCmd(Document& doc, std::vector<EntityPtr> ents, std::string_view text,
                               std::optional<Remap> remap)
    : doc_(doc), ents_(std::move(ents)), remap_(std::move(remap)) {
    ents_.erase(std::remove(ents_.begin(), ents_.end(), nullptr), ents_.end());
    set_text(counted(text, ents_.size()));
}

void AddEntitiesCmd::apply() {
    if (first_) {
        add_new_entities(doc_, ents_);
        if (remap_) clip::remap_links(ents_, *remap_);
        first_ = false;
    } else {
        for (const EntityPtr& e : ents_) doc_.restore(e);
    }
    doc_.notify();
}

void AddEntitiesCmd::revert() {
    for (const EntityPtr& e : ents_)
        if (doc_.entities.get(e->id) == e.get()) doc_.remove(e->id);
    doc_.notify();
}

// --- DeleteEntitiesCmd ----------------------------------------------------------

DeleteEntitiesCmd::DeleteEntitiesCmd(Document& doc, const std::vector<int>& ids, std::string_view text) : doc_(doc) {
    for (int id : unique_ids(ids))
        if (EntityPtr e = doc.entities.get_ptr(id)) ents_.push_back(std::move(e));
    set_text(counted(text, ents_.size()));
}

void DeleteEntitiesCmd::apply() {
    for (const EntityPtr& e : ents_)
        if (doc_.entities.get(e->id) == e.get()) doc_.remove(e->id);
    doc_.notify();
}

void DeleteEntitiesCmd::revert() {
    for (const EntityPtr& e : ents_) doc_.restore(e);
    doc_.notify();
}

// --- MoveEntitiesCmd ------------------------------------------------------------

MoveEntitiesCmd::MoveEntitiesCmd(Document& doc, const std::vector<int>& ids, double dx, double dy)
    : doc_(doc), ids_(unique_ids(ids)), dx_(dx), dy_(dy) {
    set_text(counted("Przesuń", ids_.size()));
}

void MoveEntitiesCmd::move(double dx, double dy) {
    for (int id : ids_) doc_.translate(id, dx, dy);
    doc_.notify();
}

}  // namespace vm
