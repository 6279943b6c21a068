/*
 * Keeps one list split by index_: commands before it are applied, the rest await redo.
 */
#include "engine/undo_stack.h"

namespace vm {

void UndoStack::push(std::unique_ptr<Command> cmd) {
    if (!cmd) return;
    cmds_.resize(index_);
    serials_.resize(index_);
    // Applied before it is stored, so a command whose apply() throws leaves no entry behind.
    cmd->apply();
    cmds_.push_back(std::move(cmd));
    serials_.push_back(next_serial_++);
    index_ = cmds_.size();
}

void UndoStack::undo() {
    if (!can_undo()) return;
    cmds_[--index_]->revert();
}

void UndoStack::redo() {
    if (!can_redo()) return;
    cmds_[index_++]->apply();
}

std::string UndoStack::undo_text() const { return can_undo() ? cmds_[index_ - 1]->text() : std::string(); }

std::string UndoStack::redo_text() const { return can_redo() ? cmds_[index_]->text() : std::string(); }

}  // namespace vm
