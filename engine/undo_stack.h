// A plain undo history of commands (engine/command.h), for code and tests
// that run without the GUI's stack. Pushing performs the first apply and
// drops the steps that were undone; undo and redo walk the history.
//
// Example: push(a), push(b), undo() -> index 1, can_redo; push(c) -> b is
//   gone, count 2.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/command.h"

namespace vm {

class UndoStack {
public:
    void push(std::unique_ptr<Command> cmd);
    // The same push as a function, for callers that take a PushCommand.
    PushCommand pusher() {
        return [this](std::unique_ptr<Command> cmd) { push(std::move(cmd)); };
    }
    // The stack as a host sees it; the stack must outlive it.
    UndoPort port() {
        return {pusher(), [this] { undo(); }, [this] { return newest_serial(); }};
    }
    void undo();
    void redo();

    bool can_undo() const { return index_ > 0; }
    bool can_redo() const { return index_ < cmds_.size(); }
    // Commands applied now: the next undo reverts command index() - 1.
    std::size_t index() const { return index_; }
    std::size_t count() const { return cmds_.size(); }
    // Names of the next undo and redo; empty when there is none.
    std::string undo_text() const;
    std::string redo_text() const;
    // A number naming the newest applied step (the next undo), never given
    // to another step; 0 when there is none. A tool that remembers the number
    // of its own step can tell whether that step is still the newest.
    std::uint64_t newest_serial() const { return index_ > 0 ? serials_[index_ - 1] : 0; }

private:
    std::vector<std::unique_ptr<Command>> cmds_;
    std::vector<std::uint64_t> serials_;
    std::uint64_t next_serial_ = 1;
    std::size_t index_ = 0;
};

}  // namespace vm
