#include "engine/qt/undo_adapter.h"

#include <QString>
#include <QVariant>

#include <new>
#include <utility>

namespace vm::qt_undo {

namespace {
// GUI thread only, as every undo stack.
std::uint64_t next_serial = 1;

// The refusal hook rides on the stack itself, so it dies with it.
constexpr const char* REFUSAL = "vm_refusal";
using Hook = std::function<void()>;
}  // namespace

UndoAdapter::UndoAdapter(std::unique_ptr<Command> cmd, QUndoCommand* parent)
    : UndoAdapter(std::move(cmd), next_serial++, parent) {}

UndoAdapter::UndoAdapter(std::unique_ptr<Command> cmd, std::uint64_t serial, QUndoCommand* parent)
    : QUndoCommand(parent), cmd_(std::move(cmd)), serial_(serial) {
    const std::string& t = cmd_->text();
    setText(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
}

void UndoAdapter::redo() {
    if (std::exchange(skip_, false)) return;
    cmd_->apply();
}

void UndoAdapter::undo() {
    if (std::exchange(skip_, false)) return;
    cmd_->revert();
}

UndoAdapter* UndoAdapter::move_to(QUndoCommand* parent) {
    auto* a = new UndoAdapter(std::move(cmd_), serial_, parent);
    a->bytes_[0] = bytes_[0];
    a->bytes_[1] = bytes_[1];
    a->skip_next();
    return a;
}

std::size_t UndoAdapter::held_bytes(bool applied) {
    std::optional<std::size_t>& b = bytes_[applied ? 1 : 0];
    if (!b) b = cmd_->held_bytes();
    return *b;
}

void set_refusal(QUndoStack& stack, std::function<void()> hook) {
    stack.setProperty(REFUSAL, QVariant::fromValue(std::move(hook)));
}

void push(QUndoStack& stack, std::unique_ptr<Command> cmd) {
    if (!cmd) return;
    Command* raw = cmd.get();
    auto* a = new UndoAdapter(std::move(cmd));
    try {
        stack.push(a);  // applies first; the stack takes the step only once that is done
    } catch (const std::bad_alloc&) {
        const QVariant hook = stack.property(REFUSAL);
        // The record went wanting part way: whatever the first apply did is
        // taken back (a command's revert skips what is not there).
        raw->revert();
        delete a;
        if (!hook.isValid()) throw;
        hook.value<Hook>()();
    }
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
