#include "core/services/read_progress.h"

#include <algorithm>

namespace vm::read_progress {

void Control::advance(std::uint32_t per_10k) {
    per_10k = std::min<std::uint32_t>(per_10k, 10000);
    std::uint32_t was = done_.load(std::memory_order_relaxed);
    while (per_10k > was && !done_.compare_exchange_weak(was, per_10k, std::memory_order_relaxed)) {}
}

Scope::Scope(Control& c, std::uint64_t total) : outer_(detail::current.control), outer_total_(detail::current.total) {
    detail::current = {&c, total};
}

Scope::~Scope() { detail::current = {outer_, outer_total_}; }

namespace detail {

void stopped() { throw Stopped{}; }

void checked(Control& c) {
    if (c.at_seam) c.at_seam();
    if (c.stopping()) stopped();
}

bool told(std::uint64_t pos) {
    Control& c = *current.control;
    if (c.at_seam) c.at_seam();
    if (c.stopping()) return false;
    if (current.total > 0)
        c.advance(static_cast<std::uint32_t>(std::min<std::uint64_t>(pos, current.total) * 10000 / current.total));
    return true;
}

void reached(std::uint64_t pos) {
    if (!told(pos)) stopped();
}

void reached_fraction(double f) {
    Control& c = *current.control;
    if (c.at_seam) c.at_seam();
    if (c.stopping()) stopped();
    if (f > 0) c.advance(static_cast<std::uint32_t>(std::min(f, 1.0) * 10000));
}

}  // namespace detail

}  // namespace vm::read_progress
