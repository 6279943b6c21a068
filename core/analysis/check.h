// The contour check for cutting: every open end of the cut geometry, each
// paired with the nearest other open end as a gap, and the rings of the
// closed contours for the even-odd fill preview.
//
// Why: a laser cuts only closed outlines cleanly; an outline with a gap
// leaves the part hanging in the sheet. The check shows where the ends are
// and how far apart, before the drawing goes out.
//
// Contract:
// - Of a drawing only `entities` and `is_visible` are read (as
//   build_contours); nothing is changed. The examined entities are the
//   visible cut geometry (`is_geo`), in drawing order, limited to `ids` when
//   given; entities with a non-finite coordinate are counted but give no
//   ends.
// - An end is connected when another node (an end, or a vertex of a closed
//   outline; the other end of the same entity counts) lies within `tol`, or
//   when it lies within `tol` of another examined entity itself. That second
//   test uses the exact lines, arcs and circles (the chords only of ellipses
//   and laser-text letters), so an end lying on a large arc between two
//   flattening vertices is connected.
// - Every open end is paired with the nearest other open end within `near`
//   (hash grid of cell `near`, first found winning ties); the summary names
//   the distance the search used.
// - With `rings` the contours are built and their rings kept once each
//   (rings of equal rounded box and point count are one ring), so a contour
//   drawn twice does not cancel itself out under the even-odd rule.
// - Speed: ends and nodes meet through hash grids, ends and entities through
//   an STR-tree of entity boxes; nothing compares all pairs.
//
// Example:
//   analysis::CheckResult r = analysis::check(doc);
//   select(r.open_ids()); show(r.summary());
//   // four lines of a rectangle, one corner opened 0.5:
//   //   "Sprawdź kontury: otwarte końce: 2 w 2 obiektach · przerwy: 1 (0,5 mm) · ..."
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/analysis/contours.h"

namespace vm::analysis {

// The largest distance at which two open ends are paired as a gap, mm.
inline constexpr double NEAR = 5.0;

struct OpenEnd {
    Pt pt;
    int eid = -1;
    std::optional<double> gap;  // distance to the nearest other open end within the search distance
    std::optional<Pt> other;    // that end
};

struct CheckOptions {
    double tol = JOIN_TOL;
    double near = NEAR;
    bool rings = true;
};

struct CheckResult {
    std::vector<OpenEnd> open_ends;  // entity order, first end before second
    Paths rings;                     // closed rings (first point repeated last)
    int n_contours = 0;              // 0 when rings were not asked for
    int n_checked = 0;
    double near = NEAR;              // the pairing distance the check used

    // Distinct entity ids of the open ends, ascending.
    std::vector<int> open_ids() const;
    // One gap per distinct pair of points (points rounded to 6 decimals,
    // the pair unordered), ascending.
    std::vector<double> gaps() const;
    // The Polish one-line report of the prompt line.
    std::string summary() const;
};

// The check of entities already chosen (cut geometry, visible), in drawing order.
CheckResult check_of(const std::vector<const Entity*>& examined, const CheckOptions& options = {});

template <ContourSource D>
CheckResult check(const D& doc, const CheckOptions& options = {}) {
    return check_of(detail::select(doc, [](int) { return true; }), options);
}

// The same, limited to the given ids.
template <ContourSource D, class Ids>
requires requires(const Ids& ids, int id) { ids.count(id); }
CheckResult check(const D& doc, const Ids& ids, const CheckOptions& options = {}) {
    return check_of(detail::select(doc, [&](int id) { return ids.count(id) != 0; }), options);
}

}  // namespace vm::analysis
