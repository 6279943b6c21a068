#include "engine/qt/undo_adapter.h"

#include <QString>
#include <QTimer>
#include <QVariant>

#include <new>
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
// a macro Qt records).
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

// Pushes a step whose first apply the stack's push performs (or that only
// counts, its commands applied already). Without memory: a step the stack
// owns stays, and its listeners hear of it again; one it does not is taken
// back whole and deleted.
template <class TakeBack>
void push_step(QUndoStack& stack, QUndoCommand* step, TakeBack take_back) {
    try {
        stack.push(step);
    } catch (const std::bad_alloc&) {
        if (holds(stack, step)) {
            tell_again(stack);
            if (!told(stack, Shortage::Untold)) throw;
            return;
        }
        take_back();
        delete step;
        if (!told(stack, Shortage::Refused)) throw;
    }
}

}  // namespace

UndoAdapter::UndoAdapter(std::unique_ptr<Command> cmd, QUndoCommand* parent)
    : QUndoCommand(parent), cmd_(std::move(cmd)), serial_(next_serial++) {
    setText(qtext(cmd_->text()));
}

UndoAdapter::UndoAdapter(std::uint64_t serial, const QString& text, QUndoCommand* parent)
    : QUndoCommand(text, parent), serial_(serial) {}

void UndoAdapter::redo() {
    if (std::exchange(skip_, false)) return;
    cmd_->apply();
}

void UndoAdapter::undo() {
    if (std::exchange(skip_, false)) return;
    cmd_->revert();
}

UndoAdapter* UndoAdapter::shell(QUndoCommand* parent) const { return new UndoAdapter(serial_, text(), parent); }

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

void push(QUndoStack& stack, std::unique_ptr<Command> cmd) {
    if (!cmd) return;
    Command* raw = cmd.get();
    UndoAdapter* a = nullptr;
    try {
        a = new UndoAdapter(std::move(cmd));
    } catch (const std::bad_alloc&) {
        // Nothing applied yet: the command went with the adapter.
        if (!told(stack, Shortage::Refused)) throw;
        return;
    }
    // The record went wanting part way through the first apply: whatever it
    // did is taken back (a command's revert skips what is not there).
    push_step(stack, a, [raw] { raw->revert(); });
}

PushCommand pusher(QUndoStack& stack) {
    return [&stack](std::unique_ptr<Command> cmd) { push(stack, std::move(cmd)); };
}

// --- macros ------------------------------------------------------------------------

Macro::Macro(QUndoStack& stack, std::string_view text) : stack_(stack), text_(qtext(text)) {}

Macro::~Macro() {
    try {
        finish();
    } catch (const std::bad_alloc&) {  // refused whole and taken back; a destructor may not throw
    }
}

void Macro::push(std::unique_ptr<Command> cmd) {
    if (!cmd) return;
    if (done_) {
        // Too late for this step: one of its own.
        qt_undo::push(stack_, std::move(cmd));
        return;
    }
    if (refused_) return;  // the macro goes whole or not at all
    UndoAdapter* a = nullptr;
    try {
        if (!step_) step_ = std::make_unique<QUndoCommand>(text_);
        applied_.reserve(applied_.size() + 1);
        a = new UndoAdapter(std::move(cmd), step_.get());
    } catch (const std::bad_alloc&) {
        refused_ = true;
        take_back();
        if (!told(stack_, Shortage::Refused)) throw;
        return;
    }
    Command& c = a->command();
    try {
        c.apply();
    } catch (const std::bad_alloc&) {
        refused_ = true;
        c.revert();
        take_back();
        if (!told(stack_, Shortage::Refused)) throw;
        return;
    }
    applied_.push_back(&c);  // reserved above
    a->skip_next();          // applied: the stack's push only counts it
}

void Macro::take_back() {
    for (auto it = applied_.rbegin(); it != applied_.rend(); ++it) (*it)->revert();
    applied_.clear();
    step_.reset();
}

void Macro::finish() {
    if (std::exchange(done_, true) || refused_ || !step_) return;
    // The stack's to own from here: a refusal deletes it after take_back.
    push_step(stack_, step_.release(), [this] { take_back(); });
}

void push_macro(QUndoStack& stack, std::string_view text, std::vector<std::unique_ptr<Command>> cmds) {
    if (cmds.empty()) return;
    Macro m(stack, text);
    for (auto& c : cmds) m.push(std::move(c));
    m.finish();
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
