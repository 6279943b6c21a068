// Several commands as one undo step (engine/command.h): the properties
// page's change of many objects ("Kolor → Czerwony", one state command per
// object), a tool's several-step answer (a fence trim, one cut per
// crossing).
//
// Why a command of its own: the history then holds one step, whatever the
// number of its commands, and making, undoing and redoing it costs in
// proportion to them. Held as children of a step of the GUI's stack, each
// command added copied the list of those before it, and the recolour of
// 60 000 lines took half a minute.
//
// Contract:
// - `add` applies a command at once (its first apply), so a later one may
//   be made from the drawing the earlier ones left, and keeps it. All or
//   nothing: a command whose first apply finds no memory is reverted, every
//   command added before it is taken back in reverse order, and the error
//   goes on; the macro is then empty, as it began.
// - The macro's own first apply finds its commands applied and does
//   nothing; later ones apply them in order, and `revert` reverts them in
//   reverse order, each command notifying as it always does.
// - `held_bytes` is the sum of its commands'. Commands are added only
//   before the macro's first apply.
//
// Example:
//   auto m = std::make_unique<MacroCmd>("Kolor → Czerwony");
//   for (...) m->add(std::make_unique<ChangeStateCmd>(doc, id, before, after, "Kolor"));  // applied
//   stack.push(std::move(m));  // one step; its push applies nothing more
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/command.h"

namespace vm {

class MacroCmd : public Command {
public:
    explicit MacroCmd(std::string text);

    // Applies the command and keeps it; a null one is dropped. Throws what
    // its first apply throws, with everything added taken back.
    void add(std::unique_ptr<Command> cmd);
    // Reverts every command added, in reverse order, and drops them: the
    // drawing as before the first add (a macro refused after some adds).
    void take_back();
    bool empty() const { return cmds_.empty(); }
    std::size_t size() const { return cmds_.size(); }

    void apply() override;
    void revert() override;
    std::size_t held_bytes() const override;

private:
    std::vector<std::unique_ptr<Command>> cmds_;
    bool first_ = true;
};

}  // namespace vm
