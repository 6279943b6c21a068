#include "engine/qt/undo_bound.h"

#include <QSignalBlocker>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "engine/qt/undo_adapter.h"

#if defined(__unix__)
#include <sys/resource.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace vm::qt_undo {

namespace {

constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

std::size_t machine_memory() {
#if defined(__unix__)
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
#elif defined(_WIN32)
    MEMORYSTATUSEX st{};
    st.dwLength = sizeof(st);
    if (GlobalMemoryStatusEx(&st)) return static_cast<std::size_t>(st.ullTotalPhys);
#endif
    return NONE;
}

std::size_t address_space_limit() {
#if defined(__unix__)
    rlimit r{};
    if (::getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY) return static_cast<std::size_t>(r.rlim_cur);
#endif
    return NONE;
}

// A step's memory: its command's estimate (a macro's summed), kept by its
// adapter per state; nothing for a step of Qt's own macros.
std::size_t bytes_of(const QUndoCommand* c, bool applied) {
    auto* a = dynamic_cast<UndoAdapter*>(const_cast<QUndoCommand*>(c));
    return a ? a->held_bytes(applied) : 0;
}

}  // namespace

std::size_t bound_for(std::size_t total, std::size_t limit) {
    // Of the machine's memory an eighth (the drawing, its pictures and the
    // other programs need the rest); of an address-space limit a quarter
    // (nothing else shares it, but the allocator reserves more than it uses).
    const std::size_t share = std::min(total == NONE ? NONE : total / 8, limit == NONE ? NONE : limit / 4);
    if (share == NONE) return MAX_BOUND;
    return std::clamp(share, MIN_BOUND, MAX_BOUND);
}

std::size_t default_bound() { return bound_for(machine_memory(), address_space_limit()); }

HistoryBound::HistoryBound(QUndoStack& stack, std::size_t bound) : QObject(&stack), stack_(stack), bound_(bound) {
    connect(&stack, &QUndoStack::indexChanged, this, [this](int) { schedule(); });
}

void HistoryBound::schedule() {
    // Not from inside the stack's own signal: the step that moved the index
    // may still be on its way out of the stack's push. Marked only once the
    // call is queued: a queue that found no memory must not stop every
    // later trim.
    if (pending_) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            if (const int n = trim(); n > 0 && on_dropped) on_dropped(n);
        },
        Qt::QueuedConnection);
    pending_ = true;
}

std::vector<std::size_t> HistoryBound::sizes() const {
    // The steps to redo count for nothing: an undo only moves what a step
    // did from the drawing into the step (an undone paste holds its objects
    // as the drawing did), and they go with the next push anyway. So an undo
    // or a redo never makes the steps behind it go for memory that did not
    // grow.
    const int index = stack_.index();
    std::vector<std::size_t> out(static_cast<std::size_t>(index));
    for (int i = 0; i < index; ++i) out[static_cast<std::size_t>(i)] = bytes_of(stack_.command(i), true);
    return out;
}

std::size_t HistoryBound::held() const {
    std::size_t n = 0;
    for (const std::size_t b : sizes()) n += b;
    return n;
}

int HistoryBound::trim() {
    const int count = stack_.count();
    const int index = stack_.index();
    // canUndo is also false while a macro is being recorded: the stack is
    // then not to be laid out again.
    if (index < 2 || !stack_.canUndo()) return 0;
    // How many of the oldest steps must go (never the newest applied one).
    // Without memory even to count them, nothing goes this time.
    std::vector<std::size_t> each;
    try {
        each = sizes();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::size_t total = 0;
    for (const std::size_t b : each) total += b;
    int drop = 0;
    while (total > bound_ && drop < index - 1) total -= each[static_cast<std::size_t>(drop++)];
    if (drop == 0) return 0;

    // The steps that stay, in new adapters, made before anything moves: a
    // trim that runs out of memory here leaves the history as it was. A step
    // not pushed through the adapter (one of Qt's own macros) cannot be
    // made again: such a history stays as it is.
    std::vector<std::unique_ptr<UndoAdapter>> shells;
    std::vector<UndoAdapter*> keep;
    try {
        shells.reserve(static_cast<std::size_t>(count - drop));
        keep.reserve(static_cast<std::size_t>(count - drop));
        for (int i = drop; i < count; ++i) {
            const auto* a = dynamic_cast<const UndoAdapter*>(stack_.command(i));
            if (!a) return 0;
            shells.push_back(a->shell());
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int i = drop; i < count; ++i) {
        auto& from = *const_cast<UndoAdapter*>(static_cast<const UndoAdapter*>(stack_.command(i)));
        from.hand_over(*shells[static_cast<std::size_t>(i - drop)]);
        keep.push_back(shells[static_cast<std::size_t>(i - drop)].release());
    }

    // The stack is laid out again with them as it stood, without a word to
    // its listeners: nothing of the drawing, the next undo or redo or the
    // clean state changes. Nothing here allocates: the stack's list keeps
    // its room when cleared, and the pushes only count.
    const int clean = stack_.cleanIndex();
    const QSignalBlocker quiet(&stack_);
    stack_.clear();
    for (int i = drop; i < count; ++i) {
        if (i == clean) stack_.setClean();
        stack_.push(keep[static_cast<std::size_t>(i - drop)]);  // its skipped redo only counts
    }
    if (clean == count) stack_.setClean();
    for (int i = count - 1; i >= index; --i) {
        keep[static_cast<std::size_t>(i - drop)]->skip_next();
        stack_.undo();
    }
    if (clean < drop) stack_.resetClean();
    return drop;
}

}  // namespace vm::qt_undo
