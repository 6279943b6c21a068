// Undo commands that add, delete and move whole entities (engine/command.h).
#pragma once

#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/document.h"
#include "engine/command.h"
#include "engine/commands/detail.h"

namespace vm {

// Source id -> the entity object that is its copy.
using Remap = std::map<int, EntityPtr>;

// Adds entities; the first apply gives them new ids (and makes the layers
// they name that the drawing lacks), later ones put the same objects back
// (and those layers). A given remap (also an empty one) rewrites the links
// of the added dimensions to the copies and drops links it cannot remap, so
// pasted dimensions never point at unrelated entities of the target
// drawing; no remap leaves links untouched (a new dimension keeps its
// geometry). Undo takes the entities and the layers made out. Text:
// "Dodaj (3)".
class AddEntitiesCmd : public Command {
public:
    AddEntitiesCmd(Document& doc, std::vector<EntityPtr> ents, std::string_view text = "Dodaj",
                   std::optional<Remap> remap = std::nullopt);
    void apply() override;
    void revert() override;
    std::size_t held_bytes() const override { return cmd_detail::bytes_outside(doc_, ents_); }
    const std::vector<EntityPtr>& entities() const { return ents_; }

private:
    Document& doc_;
    std::vector<EntityPtr> ents_;
    std::optional<Remap> remap_;
    cmd_detail::MadeLayers layers_;
    bool first_ = true;
};

// Deletes the entities of the ids present when the command is made; undo
// puts them back in their places of the drawing order. Text: "Usuń (2)", or
// the given text with the count ("Wytnij (2)").
class DeleteEntitiesCmd : public Command {
public:
    DeleteEntitiesCmd(Document& doc, const std::vector<int>& ids, std::string_view text = "Usuń");
    void apply() override;
    void revert() override;
    std::size_t held_bytes() const override { return cmd_detail::bytes_outside(doc_, ents_); }

private:
    Document& doc_;
    std::vector<EntityPtr> ents_;
};

// Moves the entities of the ids (each once) by (dx, dy). Undo gives back
// what the entities held before to the last bit (moving back by (-dx, -dy)
// would not: 710.2461768918603 + dx - dx may end in ...602), and the redo
// what the move made of them. Each moved entity's state before is kept
// once, with its paths and box, and exchanged with the drawing's on every
// undo and redo, so neither works anything out again. Bound dimensions that
// followed are set back and forth likewise. Text counts the ids given:
// "Przesuń (3)".
class MoveEntitiesCmd : public Command {
public:
    MoveEntitiesCmd(Document& doc, const std::vector<int>& ids, double dx, double dy);
    ~MoveEntitiesCmd() override;
    void apply() override;
    void revert() override;
    std::size_t held_bytes() const override;

private:
    void exchange();
    Document& doc_;
    std::vector<int> ids_;
    double dx_;
    double dy_;
    // The moved entities and, for each, the state the drawing does not
    // hold now (before the move while it is applied, after it while undone).
    std::vector<std::pair<EntityPtr, EntityPtr>> held_;
    cmd_detail::Followers followers_;
    bool first_ = true;
};

}  // namespace vm
