#include "engine/qt/undo_bound.h"

#include <QSignalBlocker>

#include <algorithm>
#include <limits>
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

// A step's memory: its commands' estimates (a macro's summed), each kept
// by its adapter per state.
std::size_t bytes_of(QUndoCommand& c, bool applied) {
    if (auto* a = dynamic_cast<UndoAdapter*>(&c)) return a->held_bytes(applied);
    std::size_t n = 0;
    for (int i = 0; i < c.childCount(); ++i) n += bytes_of(*const_cast<QUndoCommand*>(c.child(i)), applied);
    return n;
}

// The same step in new adapters, the commands moved over (a macro as a new
// parent with its steps).
QUndoCommand* moved(const QUndoCommand& c, QUndoCommand* parent) {
    if (auto* a = dynamic_cast<UndoAdapter*>(const_cast<QUndoCommand*>(&c))) return a->move_to(parent);
    auto* m = new QUndoCommand(c.text(), parent);
    for (int i = 0; i < c.childCount(); ++i) moved(*c.child(i), m);
    return m;
}

// The next redo or undo of every adapter of the step only moves the index.
void skip_next(QUndoCommand& c) {
    if (auto* a = dynamic_cast<UndoAdapter*>(&c)) {
        a->skip_next();
        return;
    }
    for (int i = 0; i < c.childCount(); ++i) skip_next(*const_cast<QUndoCommand*>(c.child(i)));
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
    // may still be on its way out of the stack's push.
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            if (const int n = trim(); n > 0 && on_dropped) on_dropped(n);
        },
        Qt::QueuedConnection);
}

std::vector<std::size_t> HistoryBound::sizes() const {
    const int index = stack_.index();
    std::vector<std::size_t> out(static_cast<std::size_t>(stack_.count()));
    for (int i = 0; i < stack_.count(); ++i)
        out[static_cast<std::size_t>(i)] = bytes_of(*const_cast<QUndoCommand*>(stack_.command(i)), i < index);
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
    const std::vector<std::size_t> each = sizes();
    std::size_t total = 0;
    for (const std::size_t b : each) total += b;
    int drop = 0;
    while (total > bound_ && drop < index - 1) total -= each[static_cast<std::size_t>(drop++)];
    if (drop == 0) return 0;

    // The steps that stay, in new adapters; the stack is laid out again
    // with them as it stood, without a word to its listeners: nothing of the
    // drawing, the next undo or redo or the clean state changes.
    const int clean = stack_.cleanIndex();
    std::vector<QUndoCommand*> keep;
    keep.reserve(static_cast<std::size_t>(count - drop));
    for (int i = drop; i < count; ++i) keep.push_back(moved(*stack_.command(i), nullptr));
    const QSignalBlocker quiet(&stack_);
    stack_.clear();
    for (int i = drop; i < count; ++i) {
        if (i == clean) stack_.setClean();
        stack_.push(keep[static_cast<std::size_t>(i - drop)]);  // its skipped redo only counts
    }
    if (clean == count) stack_.setClean();
    for (int i = count - 1; i >= index; --i) {
        skip_next(*keep[static_cast<std::size_t>(i - drop)]);
        stack_.undo();
    }
    if (clean < drop) stack_.resetClean();
    return drop;
}

}  // namespace vm::qt_undo
