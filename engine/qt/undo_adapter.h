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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QUndoCommand>
#include <QUndoStack>

#include "engine/command.h"

namespace vm::qt_undo {

class UndoAdapter : public QUndoCommand {
public:
    explicit UndoAdapter(std::unique_ptr<Command> cmd, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;
    Command& command() { return *cmd_; }
    const Command& command() const { return *cmd_; }
    // A number given to this step alone, for the life of the process.
    std::uint64_t serial() const { return serial_; }

    // The same step in a new adapter (the history laid out again without
    // its oldest steps): the command and the serial move over, this one is
    // left empty. The new one's next redo or undo only tells the stack
    // where it stands (`skip_next`).
    UndoAdapter* move_to(QUndoCommand* parent);
    void skip_next() { skip_ = true; }

    // The command's held_bytes in the state given (applied or undone), asked
    // the first time while the step is in that state and kept: asking walks
    // everything the step holds.
    std::size_t held_bytes(bool applied);

private:
    UndoAdapter(std::unique_ptr<Command> cmd, std::uint64_t serial, QUndoCommand* parent);
    std::unique_ptr<Command> cmd_;
    std::uint64_t serial_;
    std::optional<std::size_t> bytes_[2];
    bool skip_ = false;
};

// Pushes the command onto the stack, which applies it; a null one is
// dropped. A step that finds no memory for its record is refused: what
// its first apply did is taken back, nothing is pushed, and the stack's
// refusal hook (`set_refusal`) is told; without a hook the error goes on.
void push(QUndoStack& stack, std::unique_ptr<Command> cmd);
// Where a stack tells that it refused a step for lack of memory; the
// window shows OUT_OF_MEMORY in the prompt line.
void set_refusal(QUndoStack& stack, std::function<void()> hook);
inline constexpr std::string_view OUT_OF_MEMORY =
    "Za mało pamięci na ten krok — rysunek jest nietknięty. Zamknij inne rysunki albo zapisz i uruchom program "
    "ponownie.";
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
