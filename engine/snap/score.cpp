/*
 * Ranks each offered snap candidate by its key and keeps the winner; key_ means something only
 * while hit_ is set.
 */
#include "engine/snap/score.h"

namespace vm::snap {

void Best::offer(std::string_view kind, Pt p, std::optional<int> id, std::optional<std::string> ref, double d,
                 int penalty) {
    // Written as a negation so that a NaN distance is dropped too.
    if (!(d <= tol_)) return;
    const SnapKey key{snap_class(d, tol_, penalty), snap_priority(kind), d};
    if (hit_ && !(key < key_)) return;
    key_ = key;
    hit_ = SnapHit{std::string(kind), p, id, std::move(ref)};
}

}  // namespace vm::snap
