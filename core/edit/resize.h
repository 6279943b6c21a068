// Numeric move, rotation, hole diameter and resize of a selection: what the
// selection bar shows (`info`) and the edits it applies for a typed value.
//
// Two resize modes (`ResizeMode`, stored and typed as "wydluz" and "skaluj"):
// - Stretch, "wydluz" (default, for sheet-metal parts): the outline grows or shrinks;
//   holes (closed contours inside the outline, circles) only move, corner
//   fillets and other isolated arcs move rigidly with their corner (radius
//   kept), straight edges lengthen, texts move at their height.
// - Scale, "skaluj": a plain scale. Equal factors are a similarity; different ones
//   turn circles and arcs into ellipses, replace polyline arcs by chords
//   within CHORD_TOL and change text heights by the geometric mean.
// Hatches follow their boundaries in every path: their loops take the same
// point map and their pattern scale the geometric mean of the factors.
//
// Contract:
// - Works on clones, never on the given entities; every Edit has keep_refs
//   set (dimensions stay on the same reference names of the edited objects).
// - Bad factors raise EditError "Skala musi być dodatnia.".
// - Numbers in messages: num::shown with 3 decimals (4 for scale factors).
//
// Example: move(ents, 10, 0) -> "Przesunięto o (10; 0)";
// resize(rounded 100 × 50 plate with a Ø10 hole, {0,0}, 2, 1) -> fillets R5
// kept, hole Ø10 moved, "Wydłużono X ×2, Y ×1 — otwory bez zmian, przesunięte".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/edit.h"
#include "core/model/entities.h"
#include "core/model/keys.h"

namespace vm::resize {

inline constexpr double CHORD_TOL = 0.01;          // arc to chords in the affine path
inline constexpr double PT_TOL = 0.0001;           // point matching of the stretch path
inline constexpr double END_TOL = 10 * PT_TOL;     // arc-end matching and its grid cell

struct RefPoint {
    std::string_view code;
    double fx;
    double fy;
    std::string_view name;
};
// The order of the bar's 3 × 3 buttons: bottom row, middle row, top row.
inline constexpr std::array<RefPoint, 9> REF_POINTS{{
    {"LD", 0, 0, "lewy dolny"},
    {"SD", 0.5, 0, "środek dołu"},
    {"PD", 1, 0, "prawy dolny"},
    {"LS", 0, 0.5, "środek lewej krawędzi"},
    {"SS", 0.5, 0.5, "środek"},
    {"PS", 1, 0.5, "środek prawej krawędzi"},
    {"LG", 0, 1, "lewy górny"},
    {"SG", 0.5, 1, "środek góry"},
    {"PG", 1, 1, "prawy górny"},
}};

enum class ResizeMode { Stretch, Scale };
inline constexpr std::array<KeyRow<ResizeMode>, 2> RESIZE_MODES{{
    {ResizeMode::Stretch, "wydluz"},
    {ResizeMode::Scale, "skaluj"},
}};
constexpr const auto& key_table(ResizeMode) { return RESIZE_MODES; }

using Ents = std::vector<const Entity*>;

// The entities that give the box: all but dimensions, hatches and plain
// texts (laser texts count); all of them when nothing else is there.
Ents geo_ents(const Ents& ents);
std::optional<Box> bbox(const Ents& ents);

struct Info {
    double x = 0, y = 0;  // the reference point (the centre for a hole selection)
    double w = 0, h = 0;
    Box box;
    bool holes = false;           // only circles of one diameter (dimensions aside)
    std::optional<double> diam;   // that diameter
    int n_holes = 0;              // circles in the selection
};
std::optional<Info> info(const Ents& ents, std::string_view code = "SS");

Edit move(const Ents& ents, double dx, double dy);
Edit rotate(const Ents& ents, Pt center, double deg);
Edit set_hole_diameter(const Ents& ents, double d);
Edit resize(const Ents& ents, Pt center, double kx, double ky, ResizeMode mode = ResizeMode::Stretch);

// Pieces shown for tests.
namespace detail {
struct EllipseParams {
    Pt center;
    Pt major;
    double ratio = 1.0;
    double start = 0.0;
    double end = 0.0;
};
// The ellipse (centre, major, ratio, start, end) after scaling by kx, ky;
// `full` gives start 0 and end 2π.
EllipseParams ellipse_affine(Pt center, Pt major, double ratio, double t0, double t1, bool full, double kx, double ky);
// Arc segments replaced by chords within CHORD_TOL; all bulges 0.
std::vector<Vertex> tess_polyline(const std::vector<Vertex>& v, bool closed);
// The point whose displacement moves an arc rigidly (radians).
Pt arc_anchor(double cx, double cy, double r, double a0, double sweep);
}  // namespace detail

}  // namespace vm::resize
