// Duplicate and overlap removal before cutting: objects of zero length,
// exact copies, lines overlapping on one carrier line and arcs sharing one
// circle.
//
// Why: a laser cuts every line it is given, so a line drawn twice is cut
// twice and an overlapping arc burns the edge.
//
// Contract:
// - `overkill` reads the given entities and changes nothing; its result is
//   turned into one undoable edit by `to_edit` (the canvas names it
//   "Usuń duplikaty"). Every length tolerance is TOL, and positions are
//   compared on a TOL grid (q(v) = v / TOL rounded half to even), so values
//   on either side of a grid line may differ by less than TOL and still
//   count as different.
// - Passes, in order: zero length (removed); exact copies by `dup_key`,
//   independent of layer, colour and drawing direction, the lowest id
//   surviving (it goes to `keep`); collinear merge of lines, also against
//   straight polyline segments, which never change; same-circle merge of
//   arcs, also against full circles. Each merged run of lines goes to the
//   line overlapping it most (the lowest id on a tie), which keeps its
//   drawing direction; a run left over becomes a new line with the
//   attributes of the lowest-id line hit; merged arcs go to the arcs in
//   ascending id.
// - A line overlaps the fixed cover of polyline segments when it overlaps
//   one merged interval of that cover by more than TOL.
// - Speed: copies through one key map; collinear candidates from an angle
//   and offset grid, circle candidates from a centre and radius grid, each
//   looking at neighbouring cells only.
//
// Example:
//   OverkillResult r = analysis::overkill({&line_a_to_b, &line_b_to_a});
//   r.removes == {2}, r.keep == {1}
//   r.summary() == "USUŃ DUPLIKATY: usunięto 1 obj. (duplikaty: 1) · sprawdzono 2 obj."
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/edit.h"
#include "core/model/entities.h"

namespace vm::analysis {

// Every length tolerance of the removal, and the grid step of its keys, mm.
inline constexpr double TOL = 0.01;
inline constexpr double ANG_CELL = 0.001;  // angle cell of the collinear search, radians

// The counters, in the order the summary names them.
inline constexpr std::array<std::string_view, 5> OVERKILL_STATS{
    "duplikaty", "zerowej długości", "linie nakładające się", "łuki nakładające się", "łuki na okręgu"};

struct OverkillResult {
    std::vector<int> removes;  // in the order found, no id twice
    StateMap changes;          // new states of shortened, lengthened or re-angled entities
    std::vector<EntityPtr> adds;  // new lines and circles, without ids
    std::set<int> keep;           // survivors that stand in for removed copies
    std::map<std::string, int, std::less<>> stats;  // by the keys of OVERKILL_STATS
    int n_checked = 0;

    bool empty() const { return removes.empty() && changes.empty() && adds.empty(); }
    std::string summary() const;
    // The one edit of the result over the entities it was computed from:
    // the changes, then the current state of each kept id not changed, the
    // removals and copies of the additions; msg is the summary.
    Edit to_edit(const std::vector<const Entity*>& ents) const;
};

// The entities are read, never changed; any kinds, any order.
OverkillResult overkill(const std::vector<const Entity*>& ents);

// The duplicate key of one entity.
std::string dup_key(const Entity& e);

}  // namespace vm::analysis
