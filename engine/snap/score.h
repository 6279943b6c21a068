// How snap candidates compare: the key (class, priority, distance).
//
// Why classes: a characteristic point a little farther from the cursor but
// of a stronger kind (an end beside a centre) should win, yet a point right
// under the cursor should beat one at the edge of the tolerance whatever its
// kind. The tolerance is cut into four bands; within a band the priority
// decides, then the distance.
//
// Contract: class = nearbyint(4·d / max(tol, 1e-9)) + penalty, rounded half
// to even (the default rounding mode), so 0 to 4 before the penalty; keys
// compare component by component; a candidate replaces the best one only
// when its key is strictly smaller, so among exact ties the earlier stays.
//
// Examples (tol = 1): snap_class(0.125, 1) -> 0 (4·d = 0.5);
//   snap_class(0.375, 1) -> 2 (1.5); snap_class(0.625, 1) -> 2 (2.5);
//   snap_class(0.875, 1) -> 4 (3.5).
#pragma once

#include <cmath>
#include <optional>
#include <string_view>
#include <tuple>

#include "engine/snap/hit.h"

namespace vm::snap {

inline double snap_class(double d, double tol, int penalty = 0) {
    return std::nearbyint(4.0 * d / std::max(tol, 1e-9)) + penalty;
}

struct SnapKey {
    double cls = 0.0;
    int priority = 0;
    double d = 0.0;
    friend bool operator<(const SnapKey& a, const SnapKey& b) {
        return std::tie(a.cls, a.priority, a.d) < std::tie(b.cls, b.priority, b.d);
    }
};

// The best hit so far and its key; offer() keeps a strictly better one.
class Best {
public:
    explicit Best(double tol) : tol_(tol) {}
    // Drops a candidate farther than tol.
    void offer(std::string_view kind, Pt p, std::optional<int> id, std::optional<std::string> ref, double d,
               int penalty = 0);
    const std::optional<SnapHit>& hit() const { return hit_; }

private:
    double tol_;
    std::optional<SnapHit> hit_;
    SnapKey key_;
};

}  // namespace vm::snap
