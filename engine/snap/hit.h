// The snap-hit record and the snap kinds: what the snap engine, polar and
// object-snap tracking, the canvas and every tool that takes a snapped point
// share.
//
// Why one record: a tool asks only "which point, and may a dimension stay
// attached to it?". A hit with both an entity id and a reference name can be
// stored as a dimension's attachment; intersections, polar and tracking
// points and the drawing tool's own points carry no entity, perpendicular
// and tangent points the entity but no reference, so neither attaches.
//
// Kinds and their display names and priorities (smaller wins among equal
// distance classes; a kind without a priority counts as 9):
//   end "Koniec" 0, node "Punkt" 0, int "Przecięcie" 1, cen "Centrum" 2,
//   mid "Środek" 3, qua "Kwadrant" 4, ins "Wstawienie" 5, tan "Styczny" 6,
//   per "Prostopadły" 7; made by the canvas: polar "Biegun",
//   polint "Biegun ∩ krawędź", track "Śledzenie" (all 9).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/geom/types.h"

namespace vm::snap {

// The kinds the engine itself finds, in this order.
inline constexpr std::array<std::string_view, 9> SNAP_KINDS = {"end", "mid", "cen", "qua", "int",
                                                               "ins", "node", "per", "tan"};
// Kinds that can be acquired as tracking points (not per and tan).
inline constexpr std::array<std::string_view, 7> TRACK_KINDS = {"end", "mid", "cen", "qua", "int", "ins", "node"};

inline constexpr int NO_PRIORITY = 9;

// The name shown beside the snap marker; empty for an unknown kind.
std::string_view snap_name(std::string_view kind);
// The priority of a kind (NO_PRIORITY for polar, polint, track, unknown).
int snap_priority(std::string_view kind);
bool is_track_kind(std::string_view kind);

struct SnapHit {
    std::string kind;
    Pt p;
    std::optional<int> id;
    std::optional<std::string> ref;
    friend bool operator==(const SnapHit&, const SnapHit&) = default;
};

// The set of kinds a search looks for, as one bit per SNAP_KINDS entry.
class KindSet {
public:
    static KindSet all() { return KindSet((1u << SNAP_KINDS.size()) - 1); }
    static KindSet none() { return KindSet(0); }
    KindSet with(std::string_view kind) const;
    bool has(std::string_view kind) const;

private:
    explicit KindSet(unsigned bits) : bits_(bits) {}
    unsigned bits_;
};

}  // namespace vm::snap
