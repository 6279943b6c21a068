// The undo history of a drawing held within a bound of memory.
//
// Why: a step keeps what it needs to give the drawing back (a move of all
// of a 100 000-object drawing keeps every object's state before, about
// 42 MB); sixty such moves took the window from 171 MB to 2,7 GB, and a
// program under an address-space limit ran out of memory in the middle of
// a step. A history that drops its oldest steps keeps the newer ones.
//
// Contract:
// - Each step's memory is its command's `held_bytes` (engine/command.h; a
//   macro sums its commands') in the applied state, asked once and kept. The
//   history holds what its applied steps hold: a step to redo holds what
//   the drawing held before its undo (an undone paste its objects), memory
//   that did not grow, and goes with the next push.
// - After every change of the stack's index (a push, an undo, a redo),
//   on the next turn of the event loop, the oldest steps go while the
//   history holds more than the bound; the newest applied step always
//   stays, so Ctrl+Z still undoes the last change. What is left keeps its
//   order, texts, the steps to redo, the clean state (or none, if the
//   clean state was among the dropped) and each step's serial. `on_dropped`
//   hears how many went. A trim that finds no memory for the new layout
//   drops nothing and leaves every step whole; nor does one that would
//   keep a step the adapter did not push (one of Qt's own macros, which
//   cannot be laid out again).
// - The bound: `default_bound()`, a share of the memory the program may use
//   (of the machine's memory and of the process's address-space limit, the
//   smaller), 256 MB to 1 GB.
//
// Example:
//   auto* b = new HistoryBound(*stack, default_bound());  // a child of the stack
//   b->on_dropped = [](int n) { note("…"); };  // 24 GB machine: 1 GB; under ulimit -v 2 GiB: 512 MB
#pragma once

#include <QObject>
#include <QUndoStack>

#include <cstddef>
#include <functional>
#include <vector>

namespace vm::qt_undo {

inline constexpr std::size_t MIN_BOUND = std::size_t{256} << 20;
inline constexpr std::size_t MAX_BOUND = std::size_t{1} << 30;

// An eighth of the machine's memory or a quarter of the process's
// address-space limit, the smaller (from the operating system; `total` and
// `limit` stand in for them in tests), within MIN_BOUND … MAX_BOUND.
std::size_t default_bound();
std::size_t bound_for(std::size_t total, std::size_t limit);

class HistoryBound : public QObject {
public:
    // A child of the stack: it goes with it.
    HistoryBound(QUndoStack& stack, std::size_t bound);

    std::size_t bound() const { return bound_; }
    // The memory the history holds now, by its applied steps' estimates.
    std::size_t held() const;
    // Drops the oldest steps while held() exceeds the bound (never the
    // newest applied one); the number dropped.
    int trim();

    std::function<void(int dropped)> on_dropped;

private:
    void schedule();
    // Each applied step's memory, oldest first.
    std::vector<std::size_t> sizes() const;

    QUndoStack& stack_;
    std::size_t bound_;
    bool pending_ = false;
};

}  // namespace vm::qt_undo
