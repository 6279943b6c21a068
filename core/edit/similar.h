// The identical-shape search: every entity of the drawing shaped like one of
// the selected ones, wherever it lies and however it is turned. A hole of Ø5
// finds every hole of Ø5; a polyline outline finds the same outline moved,
// turned, started at another vertex or drawn the other way round, but never
// its mirror image (a mirrored part is another part for the laser).
//
// Contract:
// - Nothing here changes anything. Shapes are compared through keys
//   (`shape_key`): a tag of the kind and sizes quantised to steps of LEN_TOL
//   (lengths) and ANG_TOL (angles), v / step rounded half to even, so two
//   values match only in the same step (5.004 and 5.006 differ, 4.996 and
//   5.004 match). Position never enters a key; rotation only through a
//   hatch's pattern angle; layer, colour, linetype and a text's font, style,
//   rotation and alignment never.
// - A polyline's key is its sequence of (turn, chord length, bulge) per
//   segment after merging vertices closer than LEN_TOL / 2: an open one the
//   smaller of its two directions, a closed one the smallest cyclic
//   rotation of both, so start vertex and direction do not count while a
//   mirror image (turns and bulges of the opposite sign) matches only a
//   symmetric outline.
// - Dimensions and leaders have no key; texts match texts of the same class,
//   content and height; all points match each other.
// - `find_identical` looks at each given entity once (a hash of the keys of
//   the selection), so a drawing of 100 000 entities takes well under a
//   second.
//
// Example:
//   circles r 2.5 at (0,0), r 2.5 at (300,40), r 2.51; selecting the first:
//   ids {1, 2}, summary {("okrąg Ø5", 2)}
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/entities.h"

namespace vm::similar {

inline constexpr double LEN_TOL = 0.01;  // mm
inline constexpr double ANG_TOL = 0.01;  // degrees

// What the command says with nothing selected, and when nothing selected has
// a counterpart.
inline constexpr std::string_view NOTHING_SELECTED_MSG =
    "Zaznacz identyczne: najpierw kliknij wzór (np. otwór Ø5), potem to polecenie.";
inline constexpr std::string_view NO_MATCH_MSG =
    "Zaznacz identyczne: zaznaczone obiekty (np. wymiary) nie mają odpowiedników.";

// A shape key: compared for equality and hashed only.
using ShapeKey = std::string;

// v / LEN_TOL and v / ANG_TOL rounded to the nearest integer, halves to even.
double quant_len(double v);
double quant_ang(double v);
// The angle in (-180, 180] degrees.
double norm180(double a);

std::optional<ShapeKey> shape_key(const Entity& e);
// A short Polish description ("okrąg Ø5", "polilinia zamknięta (4 odc.)").
std::string describe(const Entity& e);

struct Identical {
    std::vector<int> ids;                              // ascending, each once
    std::vector<std::pair<std::string, int>> summary;  // (description, count), largest count first
};

// entities: what may match (the caller passes the visible ones);
// selected_ids: the pattern, in the caller's order. Selected ids that are
// not among the entities or have no key are passed over.
Identical find_identical(const std::vector<const Entity*>& entities, const std::vector<int>& selected_ids);

// The selection note: "Zaznaczono " and the first four pairs as
// "count × description" (" …" after more), with the number of ids first
// when there are several pairs; NO_MATCH_MSG for an empty result.
std::string selection_note(const Identical& r);

}  // namespace vm::similar
