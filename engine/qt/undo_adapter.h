// The one bridge from the engine's undo commands (engine/command.h) to Qt's
// undo stack: a QUndoCommand that owns a command, takes its text, and turns
// redo into apply and undo into revert. Nothing else of Qt's undo framework
// is used: commands never merge, a step of several commands is one engine
// command (engine/commands/macro_cmd.h) in one adapter, and pushing performs
// the first apply as QUndoStack::push does with redo.
//
// Memory running out: a step is either in the history whole and applied, or
// refused whole with the drawing as before; never freed while the stack
// still points to it, never empty, never a macro with only some of its
// commands. An adapter is whole (its text made) before it takes its
// command and before the stack sees it, and never hangs under a parent.
// QUndoStack::push appends the step first and then tells its listeners; a
// listener that finds no memory (a panel's refresh) throws after the stack
// owns the step, which then stays and is told again on the next turn of the
// event loop. This holds for every allocation of the program's own code and
// of the toolkit's strings and lists it calls (operator new and malloc
// alike; tests/engine/qt/test_undo_memory.cpp fails each in turn). It cannot
// hold inside the toolkit's own undo code: QtGui is built without
// exceptions, so memory running out inside QUndoStack (its list of steps
// growing in push) or a QUndoCommand's text is used as if it were there and
// ends the program; docs/CONVENTIONS.md says so too.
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
#include "engine/commands/macro_cmd.h"

namespace vm::qt_undo {

class UndoAdapter : public QUndoCommand {
public:
    // Takes the command only once the adapter is whole: when memory runs
    // out while it is made, `cmd` stays with the caller.
    explicit UndoAdapter(std::unique_ptr<Command>&& cmd);
    void redo() override;
    void undo() override;
    Command& command() { return *cmd_; }
    const Command& command() const { return *cmd_; }
    // A number given to this step alone, for the life of the process.
    std::uint64_t serial() const { return serial_; }

    // The same step in a new adapter (the history laid out again without
    // its oldest steps), in two moves so that nothing is lost when memory
    // runs out between them: `shell` makes the new adapter with this one's
    // text and serial but no command yet (it may throw); `hand_over` then
    // moves the command and what is known of its memory over and cannot
    // fail. The new one's next redo or undo only tells the stack where it
    // stands (`skip_next`).
    std::unique_ptr<UndoAdapter> shell() const;
    void hand_over(UndoAdapter& to) noexcept;
    void skip_next() { skip_ = true; }

    // The command's held_bytes in the state given (applied or undone), asked
    // the first time while the step is in that state and kept: asking walks
    // everything the step holds.
    std::size_t held_bytes(bool applied);

private:
    UndoAdapter(std::uint64_t serial, const QString& text);
    std::unique_ptr<Command> cmd_;
    std::uint64_t serial_;
    std::optional<std::size_t> bytes_[2];
    bool skip_ = false;
};

// Why a step met no memory.
enum class Shortage {
    // Refused whole: nothing of it is in the drawing or the history.
    Refused,
    // In the history and applied, but the listeners of the stack (the
    // window's title, panels, autosave) were not all told: they are told
    // again on the next turn of the event loop.
    Untold,
};

// Pushes the command onto the stack, which applies it; a null one is
// dropped. A step that finds no memory is refused or kept as `Shortage`
// says, and the stack's hook (`set_refusal`) is told; without a hook the
// error goes on to whoever pushed.
void push(QUndoStack& stack, std::unique_ptr<Command> cmd);
// Where a stack tells that a step met no memory; the window shows
// OUT_OF_MEMORY (refused) or OUT_OF_MEMORY_TOLD (kept) in the prompt line.
void set_refusal(QUndoStack& stack, std::function<void(Shortage)> hook);
inline constexpr std::string_view OUT_OF_MEMORY =
    "Za mało pamięci na ten krok — rysunek jest nietknięty. Zamknij inne rysunki albo zapisz i uruchom program "
    "ponownie.";
inline constexpr std::string_view OUT_OF_MEMORY_TOLD =
    "Za mało pamięci — krok wykonano (Ctrl+Z cofa), ale okno mogło nie odświeżyć wszystkiego. Zapisz rysunek i "
    "uruchom program ponownie.";
// The same as a function for callers that take a PushCommand; the stack must
// outlive it.
PushCommand pusher(QUndoStack& stack);

// Several commands as one step of the stack (a MacroCmd in one adapter),
// undone and redone as a whole. Each command is applied as it is pushed (a
// later one may be made from the drawing the earlier ones left); the step
// reaches the stack when the macro is finished (`finish`, or its end).
// All or nothing: once a command finds no memory, what the macro applied
// is taken back at once, the commands pushed after it are dropped, and the
// stack's hook hears of one refused step. A macro of no commands pushes
// nothing; nothing joins it after `finish`.
class Macro {
public:
    Macro(QUndoStack& stack, std::string_view text);
    // Finishes the macro; a refusal that finds no hook to tell ends here.
    ~Macro();
    Macro(const Macro&) = delete;
    Macro& operator=(const Macro&) = delete;

    void push(std::unique_ptr<Command> cmd);
    void finish();

private:
    QUndoStack& stack_;
    std::unique_ptr<MacroCmd> step_;
    bool refused_ = false;
    bool done_ = false;
};
// The commands as one macro named `text`.
void push_macro(QUndoStack& stack, std::string_view text, std::vector<std::unique_ptr<Command>> cmds);

// The commands a step of the stack holds: a macro's, else one.
std::size_t commands_in(const QUndoCommand& step);

// The serial of the stack's newest applied step (its next undo); 0 when
// there is none or it was not pushed through this adapter (a step of Qt's
// own macros).
std::uint64_t newest_serial(const QUndoStack& stack);
// The stack as a host sees it (engine/command.h); the stack must outlive it.
UndoPort port(QUndoStack& stack);

}  // namespace vm::qt_undo
