#include "engine/qt/undo_adapter.h"

#include <QString>

namespace vm::qt_undo {

namespace {
// GUI thread only, as every undo stack.
std::uint64_t next_serial = 1;
}  // namespace

UndoAdapter::UndoAdapter(std::unique_ptr<Command> cmd) : cmd_(std::move(cmd)), serial_(next_serial++) {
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

std::uint64_t newest_serial(const QUndoStack& stack) {
    if (stack.index() <= 0) return 0;
    const auto* a = dynamic_cast<const UndoAdapter*>(stack.command(stack.index() - 1));
    return a ? a->serial() : 0;
}

UndoPort port(QUndoStack& stack) {
    return {pusher(stack), [&stack] { stack.undo(); }, [&stack] { return newest_serial(stack); }};
}

}  // namespace vm::qt_undo
