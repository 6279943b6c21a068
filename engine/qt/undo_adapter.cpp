#include "engine/qt/undo_adapter.h"

#include <QString>
#include <QTimer>
#include <QVariant>

#include <new>
#include <string>
#include <utility>

namespace vm::qt_undo {

namespace {
// GUI thread only, as every undo stack.
std::uint64_t next_serial = 1;

// The refusal hook rides on the stack itself, so it dies with it.
constexpr const char* REFUSAL = "vm_refusal";
using Hook = std::function<void(Shortage)>;

QString qtext(std::string_view t) { return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())); }

// Tells the stack's hook; false when there is none, or nothing is left
// even to tell it with (the error then goes on).
bool told(QUndoStack& stack, Shortage why) {
    try {
        const QVariant hook = stack.property(REFUSAL);
        if (!hook.isValid()) return false;
        hook.value<Hook>()(why);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Whether the stack took the step: its newest entry (or the newest child of
// a macro of Qt's own that the stack records).
bool holds(const QUndoStack& stack, const QUndoCommand* step) {
    if (stack.count() == 0) return false;
    const QUndoCommand* top = stack.command(stack.count() - 1);
    return top == step || (top->childCount() > 0 && top->child(top->childCount() - 1) == step);
}

// The stack's signals once more, on the next turn of the event loop: a
// listener that ran out of memory stopped the others from hearing of the
// step (the window's title and autosave, the history's bound, the undo
// actions' texts).
void tell_again(QUndoStack& stack) {
    try {
        QTimer::singleShot(0, &stack, [&stack] {
            try {
                const bool clean = stack.isClean();
                emit stack.indexChanged(stack.index());
                emit stack.canUndoChanged(stack.canUndo());
                emit stack.undoTextChanged(stack.undoText());
                emit stack.canRedoChanged(stack.canRedo());
                emit stack.redoTextChanged(stack.redoText());
                emit stack.cleanChanged(clean);
            } catch (const std::bad_alloc&) {  // the hook has already said the window may be behind
            }
        });
    } catch (const std::bad_alloc&) {  // likewise
    }
}

// Pushes a command in an adapter of its own. `applied`: its commands are
// applied already (a macro, whose push only counts it), so a refusal before
// the stack's push takes them back too. Without memory: a step the stack
// owns stays, and its listeners hear of it again; one it does not is taken
// back whole and deleted.
void push_command(QUndoStack& stack, std::unique_ptr<Command> cmd, bool applied) {
    if (!cmd) return;
    Command* raw = cmd.get();
    UndoAdapter* a = nullptr;
    try {
        a = new UndoAdapter(std::move(cmd));
    } catch (const std::bad_alloc&) {
        // The command is still here, whole.
        if (applied) raw->revert();
        if (!told(stack, Shortage::Refused)) throw;
        return;
    }
    try {
        stack.push(a);
    } catch (const std::bad_alloc&) {
        if (holds(stack, a)) {
            tell_again(stack);
            if (!told(stack, Shortage::Untold)) throw;
            return;
        }
        // The record went wanting part way through the first apply, or the
        // stack found no room for the step: whatever it did is taken back
        // (a command's revert skips what is not there).
        raw->revert();
        delete a;
        if (!told(stack, Shortage::Refused)) throw;
    }
}

}  // namespace

UndoAdapter::UndoAdapter(std::unique_ptr<Command>&& cmd) : QUndoCommand(qtext(cmd->text())), serial_(next_serial++) {
    cmd_ = std::move(cmd);
}

UndoAdapter::UndoAdapter(std::uint64_t serial, const QString& text) : QUndoCommand(text), serial_(serial) {}

void UndoAdapter::redo() {
    if (std::exchange(skip_, false)) return;
    cmd_->apply();
}

void UndoAdapter::undo() {
    if (std::exchange(skip_, false)) return;
    cmd_->revert();
}

std::unique_ptr<UndoAdapter> UndoAdapter::shell() const {
    return std::unique_ptr<UndoAdapter>(new UndoAdapter(serial_, text()));
}

void UndoAdapter::hand_over(UndoAdapter& to) noexcept {
    to.cmd_ = std::move(cmd_);
    to.bytes_[0] = bytes_[0];
    to.bytes_[1] = bytes_[1];
    to.skip_next();
}

std::size_t UndoAdapter::held_bytes(bool applied) {
    std::optional<std::size_t>& b = bytes_[applied ? 1 : 0];
    if (!b) b = cmd_->held_bytes();
    return *b;
}

void set_refusal(QUndoStack& stack, std::function<void(Shortage)> hook) {
    stack.setProperty(REFUSAL, QVariant::fromValue(std::move(hook)));
}

void push(QUndoStack& stack, std::unique_ptr<Command> cmd) { push_command(stack, std::move(cmd), false); }

PushCommand pusher(QUndoStack& stack) {
    return [&stack](std::unique_ptr<Command> cmd) { push(stack, std::move(cmd)); };
}

// --- macros ------------------------------------------------------------------------

Macro::Macro(QUndoStack& stack, std::string_view text) : stack_(stack) {
    try {
        step_ = std::make_unique<MacroCmd>(std::string(text));
    } catch (const std::bad_alloc&) {
        // Refused before anything was applied: its commands are dropped.
        refused_ = true;
        if (!told(stack_, Shortage::Refused)) throw;
    }
}

Macro::~Macro() {
    try {
        finish();
    } catch (const std::bad_alloc&) {  // refused whole and taken back; a destructor may not throw
    }
}

void Macro::push(std::unique_ptr<Command> cmd) {
    if (!cmd || refused_ || done_) return;  // the macro goes whole or not at all
    try {
        step_->add(std::move(cmd));
    } catch (const std::bad_alloc&) {
        // The macro took back what it had applied.
        refused_ = true;
        step_.reset();
        if (!told(stack_, Shortage::Refused)) throw;
    }
}

void Macro::finish() {
    if (std::exchange(done_, true) || refused_ || step_->empty()) return;
    push_command(stack_, std::move(step_), true);
}

void push_macro(QUndoStack& stack, std::string_view text, std::vector<std::unique_ptr<Command>> cmds) {
    if (cmds.empty()) return;
    Macro m(stack, text);
    for (auto& c : cmds) m.push(std::move(c));
    m.finish();
}

std::size_t commands_in(const QUndoCommand& step) {
    const auto* a = dynamic_cast<const UndoAdapter*>(&step);
    if (!a) return static_cast<std::size_t>(step.childCount());
    const auto* m = dynamic_cast<const MacroCmd*>(&a->command());
    return m ? m->size() : 1;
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
