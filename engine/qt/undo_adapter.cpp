#include "engine/qt/undo_adapter.h"

#include <QString>

namespace vm::qt_undo {

UndoAdapter::UndoAdapter(std::unique_ptr<Command> cmd) : cmd_(std::move(cmd)) {
    const std::string& t = cmd_->text();
    setText(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
}

void UndoAdapter::redo() { cmd_->apply(); }
void UndoAdapter::undo() { cmd_->revert(); }

void push(QUndoStack& stack, std::unique_ptr<Command> cmd) {
    if (cmd) stack.push(new UndoAdapter(std::move(cmd)));
}

PushCommand pusher(QUndoStack& stack) {
    return [&stack](std::unique_ptr<Command> cmd) { push(stack, std::move(cmd)); };
}

void push_macro(QUndoStack& stack, std::string_view text, std::vector<std::unique_ptr<Command>> cmds) {
    if (cmds.empty()) return;
    stack.beginMacro(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    for (auto& c : cmds) push(stack, std::move(c));
    stack.endMacro();
}

}  // namespace vm::qt_undo
