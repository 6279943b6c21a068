/*
 * Looks up snap kinds by their text: a table gives the display name and priority, and the place in
 * SNAP_KINDS gives the bit in a KindSet. Unknown text is no error; it yields an empty name,
 * NO_PRIORITY or false.
 */
#include "engine/snap/hit.h"

#include <algorithm>

namespace vm::snap {

namespace {

struct KindRow {
    std::string_view kind;
    std::string_view name;
    int priority;
};

constexpr std::array<KindRow, 12> KIND_ROWS = {{
    {"end", "Koniec", 0},
    {"node", "Punkt", 0},
    {"int", "Przecięcie", 1},
    {"cen", "Centrum", 2},
    {"mid", "Środek", 3},
    {"qua", "Kwadrant", 4},
    {"ins", "Wstawienie", 5},
    {"tan", "Styczny", 6},
    {"per", "Prostopadły", 7},
    {"polar", "Biegun", NO_PRIORITY},
    {"polint", "Biegun ∩ krawędź", NO_PRIORITY},
    {"track", "Śledzenie", NO_PRIORITY},
}};

const KindRow* row(std::string_view kind) {
    for (const KindRow& r : KIND_ROWS)
        if (r.kind == kind) return &r;
    return nullptr;
}

// Reordering SNAP_KINDS changes what the stored bits mean: "cen" is at index 2, so its mask is 4.
int bit(std::string_view kind) {
    for (std::size_t i = 0; i < SNAP_KINDS.size(); ++i)
        if (SNAP_KINDS[i] == kind) return static_cast<int>(i);
    return -1;
}

}  // namespace

std::string_view snap_name(std::string_view kind) {
    const KindRow* r = row(kind);
    return r ? r->name : std::string_view{};
}

int snap_priority(std::string_view kind) {
    const KindRow* r = row(kind);
    return r ? r->priority : NO_PRIORITY;
}

bool is_track_kind(std::string_view kind) {
    return std::find(TRACK_KINDS.begin(), TRACK_KINDS.end(), kind) != TRACK_KINDS.end();
}

KindSet KindSet::with(std::string_view kind) const {
    const int b = bit(kind);
    // A kind outside SNAP_KINDS, such as "polar", has no bit, so the set comes back unchanged.
    return b < 0 ? *this : KindSet(bits_ | (1u << b));
}

bool KindSet::has(std::string_view kind) const {
    const int b = bit(kind);
    return b >= 0 && (bits_ & (1u << b)) != 0;
}

}  // namespace vm::snap
