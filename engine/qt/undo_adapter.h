// The one bridge from the engine's undo commands (engine/command.h) to Qt's
// undo stack: a QUndoCommand that owns a command, takes its text, and turns
// redo into apply and undo into revert. Nothing else of Qt's undo framework
// is used: commands never merge, and pushing performs the first apply as
// QUndoStack::push does with redo.
//
// Example:
//   qt_undo::push(stack, std::make_unique<DeleteEntitiesCmd>(doc, ids));
//   apply_dim_input(doc, qt_undo::pusher(stack), dim, "50");
//   qt_undo::push_macro(stack, "Kolor → Czerwony", std::move(cmds));  // one step
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <QUndoCommand>
#include <QUndoStack>

#include "engine/command.h"

namespace vm::qt_undo {

class UndoAdapter : public QUndoCommand {
public:
    explicit UndoAdapter(std::unique_ptr<Command> cmd);
    void redo() override;
    void undo() override;
    Command& command() { return *cmd_; }
    // A number given to this step alone, for the life of the process.
    std::uint64_t serial() const { return serial_; }

private:
    std::unique_ptr<Command> cmd_;
    std::uint64_t serial_;
};

// Pushes the command onto the stack, which applies it; a null one is dropped.
void push(QUndoStack& stack, std::unique_ptr<Command> cmd);
// The same as a function for callers that take a PushCommand; the stack must
// outlive it.
PushCommand pusher(QUndoStack& stack);
// Several commands as one step named `text` (a macro of the stack, undone
// and redone as a whole); nothing is pushed for an empty list.
void push_macro(QUndoStack& stack, std::string_view text, std::vector<std::unique_ptr<Command>> cmds);
// The serial of the stack's newest applied step (its next undo); 0 when
// there is none or it was not pushed through this adapter (a macro).
std::uint64_t newest_serial(const QUndoStack& stack);
// The stack as a host sees it (engine/command.h); the stack must outlive it.
UndoPort port(QUndoStack& stack);

}  // namespace vm::qt_undo
