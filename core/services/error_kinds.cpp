/*
 * Builds a text key for an uncaught error and counts errors per key, deciding each time whether
 * its recovery may run.
 */
#include "core/services/error_kinds.h"

#include <algorithm>

namespace vm::error_kinds {

std::string error_key(const std::string& type_name, const std::vector<throw_trace::Frame>& frames) {
    std::string key = type_name + "|";
    const std::size_t n = std::min<std::size_t>(frames.size(), 4);
    for (std::size_t i = 0; i < n; ++i) {
        if (i) key += "|";
        key += throw_trace::short_name(frames[i]);
    }
    return key;
}

Occurrence Kinds::record(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mu_);
    ++count_;
    Seen& s = seen_[key];
    Occurrence o;
    o.n = ++s.n;
    // The first occurrence passes without a time check, as last_recovery is not set yet. After a
    // recovery at 0 ms, 400 ms is refused and 1000 ms runs.
    o.recover = o.n == 1 || now - s.last_recovery >= RECOVERY_PAUSE;
    if (o.recover) s.last_recovery = now;
    return o;
}

int Kinds::count() const {
    std::lock_guard lock(mu_);
    return count_;
}

int Kinds::kinds() const {
    std::lock_guard lock(mu_);
    return int(seen_.size());
}

}  // namespace vm::error_kinds
