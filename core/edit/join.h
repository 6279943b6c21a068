// Joining loose lines, arcs and open polylines whose ends meet into
// polylines, open or closed (the command "Połącz").
//
// Why: a laser cuts a contour best as one path. Contours drawn or imported
// as loose pieces become single polylines; the small gaps that other
// programs leave between ends are closed without adding micro-segments
// where that can be avoided, and arcs stay exact bulge segments.
//
// Contract:
// - `join` reads the given entities and changes nothing; its result names
//   the ids to remove and the new polylines, which `to_edit` turns into one
//   undoable edit (the canvas names it "Połącz").
// - Pieces (`segments_of`): a line, an arc (sweep 360 when its ends
//   coincide) or an open polyline of at least 2 vertices, each as segments
//   (start, end, bulge) in its own direction; lines shorter than 1e-9, arcs
//   of a radius below 1e-9 and polylines whose segments are all shorter
//   than 1e-9 are not pieces. Circles, ellipses and closed polylines are
//   counted as skipped (`skip_kind`); everything else is ignored.
// - Ends are found through a grid of cell size tol (cell = floor(v / tol)),
//   never by comparing all pairs. Chains start from the pieces that meet the
//   fewest other ends (ties in input order) and grow at both ends, keeping
//   the seed's direction, always taking the nearest free end within tol
//   (the first found among ends equally near: cells column by column from
//   the left, bottom to top, ends in input order).
// - A gap up to SNAP is closed by moving the meeting end; a larger one by
//   moving a straight segment's end, or by a straight bridge between two
//   arcs; gaps above SNAP are reported. A chain closes when its ends lie
//   within tol, it has two segments or more, and it is not exactly two
//   straight segments. A single piece that does not close stays as it is.
// - The new polyline takes the seed entity's layer, colour and linetype.
//
// Example:
//   four lines of a 100 x 50 rectangle with 0.05 gaps at the corners,
//   join(ents, 0.1).summary(0.1) ==
//   "POŁĄCZ: 4 obj. → 1 polilinia (zamkniętych: 1) · domknięte przerwy: 4 (0,05–0,05 mm)"
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/edit.h"
#include "core/model/entities.h"

namespace vm::join {

// A gap up to this size is writing noise of other programs: its ends are
// brought together without a new segment. Also the least tolerance, mm.
inline constexpr double SNAP = 0.01;
// The largest gap closed unless another is asked for, mm.
inline constexpr double DEFAULT_TOL = 0.1;

// The segments of one joinable entity in its own direction.
using Piece = std::vector<Segment>;

struct JoinResult {
    std::vector<EntityPtr> adds;  // new polylines, without ids
    std::vector<int> removes;     // ids of the entities used in them, chain by chain
    int n_closed = 0;
    int n_open = 0;
    std::vector<double> gaps;                         // sizes of the closed gaps larger than SNAP, mm
    std::map<std::string, int, std::less<>> skipped;  // kind name -> count
    int n_input = 0;                                  // joinable pieces
    int n_alone = 0;                                  // pieces left as they were: nothing met them

    // The prompt line; `tol` is the value shown (as asked, not raised to SNAP).
    std::string summary(double tol) const;
    // The one edit of the result: the removals and copies of the new
    // polylines; msg is summary(tol).
    Edit to_edit(double tol) const;
};

JoinResult join(const std::vector<const Entity*>& ents, double tol = DEFAULT_TOL);

std::optional<Piece> segments_of(const Entity& e);
// "okrąg", "elipsa", "polilinia zamknięta" or nothing.
std::optional<std::string_view> skip_kind(const Entity& e);
Piece reverse(const Piece& segs);
// tan(sweep / 4) of an arc, its sweep in (0, 360] degrees.
double arc_bulge(const Arc& a);
// Three decimals, trailing zeros and point stripped, decimal comma.
std::string fmt_mm(double v);
// The Polish count form: one for 1; few when the last digit is 2 to 4 and
// the last two are not 12 to 14; many otherwise.
std::string_view plural(long long n, std::string_view one, std::string_view few, std::string_view many);

}  // namespace vm::join
