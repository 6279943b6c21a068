// The undo step of the explode command: the edit that replaces the sources
// by their parts (an EditCmd, which re-links bound dimensions as every edit
// does) and, where that re-linking chose otherwise than the explode's own
// preference (an end before a centre, a middle, a quadrant), the
// dimensions set to the explode's choice. One step, named "Rozbij".
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/edit.h"
#include "engine/command.h"

namespace vm::oneshot {

// Where one link of a dimension pointed before the explode.
struct NotedLink {
    std::string key;
    bool circle = false;
    Pt p;
    RefCircle c;
};

// A dimension bound to an exploded object, with its links to exploded
// objects and its bindings before the explode.
struct NotedDim {
    int id = -1;
    AssocMap assoc;
    std::vector<NotedLink> links;
};

class ExplodeCmd : public Command {
public:
    ExplodeCmd(Document& doc, Edit edit, std::vector<NotedDim> noted);
    ~ExplodeCmd() override;
    void apply() override;
    void revert() override;
    std::size_t held_bytes() const override;

private:
    void first_apply();
    Document& doc_;
    std::vector<EntityPtr> parts_;
    std::unique_ptr<Command> edit_;
    std::vector<NotedDim> noted_;
    std::vector<std::unique_ptr<Command>> dims_;  // the dimensions set to the explode's choice
    bool first_ = true;
};

}  // namespace vm::oneshot
