// The measurement of a selection: lengths of single entities and their
// read-only rows, and for several entities the cut length, contours, parts
// and holes, the arc-exact net area, outer and inner lengths, holes grouped
// by size, pierces, the centre of gravity, warnings and the mass.
//
// Why: contour polygons come from arcs flattened in steps of at most
// ARC_SEG_DEG, so their raw areas and lengths fall short of the true ones.
// The properties panel shows figures a price is made from; they must be the
// drawing's own, not its chords'. Circles and full ellipses are measured by
// formula, every other contour is corrected per flattened arc step lying on
// its boundary (`contour_exact`); the step counts are the geometry
// helpers' own (`geom::arc_steps`, `geom::bulge_steps`), so each step is
// one edge of the polygon.
//
// Contract:
// - Of a drawing `analyze` and `warnings` read only `entities` and
//   `is_visible` (any ContourSource will do); nothing is changed and bad
//   geometry raises nothing. The selection is the entities of `ids` found in
//   the drawing, in drawing order.
// - `analyze` stops after the counts and boxes above MAX_ANALYZE cut
//   entities (`skipped`); `warnings` gives nothing above MAX_WARN cut
//   entities (laser text not counted). Below, the contour build, the check
//   and the duplicate removal use their own grids and trees.
// - `Analysis` holds the keys of the result map; `contoured` says whether
//   the keys from `contours` on are present (`to_json` in the probe writes
//   them in this order).
//
// Example:
//   Analysis a = analysis::analyze(doc, std::set<int>{1, 2, 3, 4, 5});
//   // 100 × 50 rectangle of lines with a Ø20 circle:
//   //   a.net_area == 5000 − 100π, a.outer_len == 300,
//   //   a.hole_groups == {{"Ø20", 1}}, a.pierces == 2
//   mass_kg(a.net_area, 2, MATERIALS[0].density)
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/analysis/contours.h"
#include "core/analysis/measure_fmt.h"
#include "core/model/entities.h"

namespace vm::analysis {

// Above this many cut entities the contour analysis is skipped.
inline constexpr int MAX_ANALYZE = 1500;
// Above this many cut entities (laser text not counted) no warnings are made.
inline constexpr int MAX_WARN = 1500;

struct Material {
    std::string_view name;
    double density;  // g/cm³
};
// The materials offered for the mass; the first is the default.
inline constexpr std::array<Material, 6> MATERIALS{{
    {"Stal czarna", 7.85},
    {"Stal nierdzewna", 7.9},
    {"Stal ocynkowana", 7.85},
    {"Aluminium", 2.7},
    {"Mosiądz", 8.5},
    {"Miedź", 8.96},
}};

// Labels of the holes that are not round.
inline constexpr std::array<std::pair<HoleKind, std::string_view>, 3> HOLE_NAMES{{
    {HoleKind::Slot, "fasolka"},
    {HoleKind::Wall, "ścianka"},
    {HoleKind::Cut, "wycięcie"},
}};

struct HoleGroup {
    std::string label;
    int count = 0;
    friend bool operator==(const HoleGroup&, const HoleGroup&) = default;
};

// The result map of `analyze`.
struct Analysis {
    int n = 0;
    int n_geo = 0;
    double length = 0.0;
    std::optional<Box> bbox;             // when something is selected
    std::optional<Pt> center;            // with bbox
    std::optional<std::string> skipped;  // above MAX_ANALYZE; nothing below is then present
    std::optional<int> hidden;           // cut entities on hidden layers, when any

    bool contoured = false;  // the keys below are present
    int contours = 0;
    int parts = 0;
    int holes = 0;
    int open_ents = 0;
    int open_chains = 0;
    double net_area = 0.0;
    double outer_len = 0.0;
    double inner_len = 0.0;
    std::vector<HoleGroup> hole_groups;
    int pierces = 0;
    std::optional<Pt> centroid;
};

using ById = std::unordered_map<int, const Entity*>;

// The cut-geometry rule of the contour build, under the measurement's name.
inline bool is_cut_geo(const Entity& e) { return is_geo(e); }

// The length of an entity (circumference of closed ones); none for plain
// texts, dimensions, points and hatches.
std::optional<double> ent_length(const Entity& e);
// The exact area of a closed polyline (bulges as circular segments).
double poly_area(const Polyline& p);
// The read-only rows of one selected entity.
std::vector<PropRow> ent_rows(const Entity& e);
// (area, perimeter) of a contour, exact for arcs; `byid` maps ids to entities.
std::pair<double, double> contour_exact(const Contour& c, const ById& byid);
// The hole label of a classified hole contour of exact area `area`.
std::string hole_label(const Contour& c, double area, const ById& byid);
// The hole groups as one line: "4 × Ø10 · 2 × fasolka".
std::string hole_text(const std::vector<HoleGroup>& groups);
// Mass in kilograms of a sheet of the area (mm²), thickness (mm) and density (g/cm³).
double mass_kg(double net_area_mm2, double thickness_mm, double density_g_cm3);

// One selected entity and whether its layer is visible.
struct Selected {
    const Entity* e = nullptr;
    bool visible = true;
};

// The selection summary of entities already looked up, in drawing order.
Analysis analyze_of(const std::vector<Selected>& sel);
// The Polish warning lines of entities already looked up.
std::vector<std::string> warnings_of(const std::vector<Selected>& sel);

namespace detail {
template <ContourSource D, class Ids>
std::vector<Selected> selection(const D& doc, const Ids& ids) {
    std::vector<Selected> out;
    for (const auto& e : doc.entities) {
        const Entity& ent = *e;
        if (ids.count(ent.id)) out.push_back({&ent, static_cast<bool>(doc.is_visible(ent))});
    }
    return out;
}
}  // namespace detail

template <ContourSource D, class Ids>
requires requires(const Ids& ids, int id) { ids.count(id); }
Analysis analyze(const D& doc, const Ids& ids) { return analyze_of(detail::selection(doc, ids)); }

template <ContourSource D, class Ids>
requires requires(const Ids& ids, int id) { ids.count(id); }
std::vector<std::string> warnings(const D& doc, const Ids& ids) { return warnings_of(detail::selection(doc, ids)); }

}  // namespace vm::analysis
