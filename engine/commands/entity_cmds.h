// Undo commands that add, delete and move whole entities (engine/command.h).
#pragma once

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "engine/command.h"

namespace vm {

// Source id -> the entity object that is its copy.
using Remap = std::map<int, EntityPtr>;

// Adds entities; the first apply gives them new ids, later ones put the same
// objects back. A given remap (also an empty one) rewrites the links of the
// added dimensions to the copies and drops links it cannot remap, so pasted
// dimensions never point at unrelated entities of the target drawing; no
// remap leaves links untouched (a new dimension keeps its geometry). Text:
// "Dodaj (3)".
class AddEntitiesCmd : public Command {
public:
    AddEntitiesCmd(Document& doc, std::vector<EntityPtr> ents, std::string_view text = "Dodaj",
                   std::optional<Remap> remap = std::nullopt);
    void apply() override;
    void revert() override;
    const std::vector<EntityPtr>& entities() const { return ents_; }

private:
    Document& doc_;
    std::vector<EntityPtr> ents_;
    std::optional<Remap> remap_;
    bool first_ = true;
};

// Deletes the entities of the ids present when the command is made; undo
// puts them back at the end of the drawing order. Text: "Usuń (2)", or the
// given text with the count ("Wytnij (2)").
class DeleteEntitiesCmd : public Command {
public:
    DeleteEntitiesCmd(Document& doc, const std::vector<int>& ids, std::string_view text = "Usuń");
    void apply() override;
    void revert() override;

private:
    Document& doc_;
    std::vector<EntityPtr> ents_;
};

// Moves the entities of the ids (each once) by (dx, dy). Text counts the
// ids given: "Przesuń (3)".
class MoveEntitiesCmd : public Command {
public:
    MoveEntitiesCmd(Document& doc, const std::vector<int>& ids, double dx, double dy);
    void apply() override { move(dx_, dy_); }
    void revert() override { move(-dx_, -dy_); }

private:
    void move(double dx, double dy);
    Document& doc_;
    std::vector<int> ids_;
    double dx_;
    double dy_;
};

}  // namespace vm
