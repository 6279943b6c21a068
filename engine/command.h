// An undo command: one change of a drawing that the user can undo, with its
// name in the undo history. `apply` performs the change (the first apply is
// the change itself, later ones redo it), `revert` undoes it; each ends with
// the document's notify, so bound dimensions follow their geometry and the
// listeners get the exact change set of the step.
//
// Why toolkit-free: what a command does to the drawing is domain logic; the
// undo stack that orders commands is the GUI's (a QUndoStack through the one
// adapter in engine/qt/undo_adapter.h), the tests' (engine/undo_stack.h), or
// anything else that calls apply and revert alternately, starting with apply.
//
// Commands hold the document by reference and entities by object: an entity
// taken out of the drawing stays alive inside the command, and the very same
// object, with the same id, is put back, so links of dimensions to it stay
// valid across any number of steps. Ids that are no longer in the drawing are
// skipped silently; no command reports to the user. State snapshots handed to
// a command are kept by it and must not be changed afterwards. A command
// belongs to its document's thread.
//
// Example:
//   stack.push(std::make_unique<MoveEntitiesCmd>(doc, ids, 5.0, 0.0));  // moves, text "Przesuń (2)"
//   stack.undo();                                                       // moves back
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vm {

class Command {
public:
    explicit Command(std::string text = {}) : text_(std::move(text)) {}
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    virtual void apply() = 0;
    virtual void revert() = 0;
    // An estimate of the memory the step keeps beyond what the drawing holds
    // (states before or after, objects taken out), in the state it is in
    // now; the undo history is kept within a bound of its sum.
    virtual std::size_t held_bytes() const { return 0; }
    // The step's name in the undo history ("Dodaj (3)", "Edycja").
    const std::string& text() const { return text_; }

protected:
    // For commands whose name depends on what the constructor found.
    void set_text(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

// Hands a new command to an undo stack, which performs its first apply.
using PushCommand = std::function<void(std::unique_ptr<Command>)>;

// What a host that takes back its own steps needs of an undo stack: push,
// undo the newest step, and a number naming the newest applied step (never
// given to another step; 0 when there is none). The plain stack
// (`UndoStack::port`) and the GUI's (`qt_undo::port`) both give one.
struct UndoPort {
    PushCommand push;
    std::function<void()> undo;
    std::function<std::uint64_t()> newest_serial;
};

}  // namespace vm
