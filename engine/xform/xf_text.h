// The transform commands' kinds and names, and the readers and number
// formats of what they ask and answer.
//
// Why here: the tools (xf_tool.h), the canvas and the probe read the same
// names and write the same numbers.
//
// Contract:
//   from_key<XfKind>("mirror") == XfKind::Mirror     label_of(XfKind::Stretch) == "ROZCIĄGNIJ"
//   parse_factor("200/170") == 20/17   parse_factor("2/0") -> none   parse_factor("0,5") == 0.5
//   two(-5.5) == "-5,50"   two(-0.001) == "0,00"   (the program's number format for messages)
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/keys.h"

namespace vm::xform {

// The six transform commands; the key is the command id, the label the
// command's name at the head of its prompts (`XF_NAMES`).
enum class XfKind { Move, Copy, Rotate, Scale, Mirror, Stretch };
inline constexpr std::array<KeyRow<XfKind>, 6> XF_NAMES{{
    {XfKind::Move, "move", "PRZESUŃ"},
    {XfKind::Copy, "copy", "KOPIUJ"},
    {XfKind::Rotate, "rotate", "OBRÓĆ"},
    {XfKind::Scale, "scale", "SKALA"},
    {XfKind::Mirror, "mirror", "LUSTRO"},
    {XfKind::Stretch, "stretch", "ROZCIĄGNIJ"},
}};
constexpr const auto& key_table(XfKind) { return XF_NAMES; }

// Move, copy and stretch: their second point is a displacement.
constexpr bool is_vector(XfKind k) { return k == XfKind::Move || k == XfKind::Copy || k == XfKind::Stretch; }

// `_parse_factor`: a quotient a/b (new size / old size, split at the first
// "/") or a plain number; none when a part is unreadable or the divisor is
// below 1e-12 in size.
std::optional<double> parse_factor(std::string_view text);

// Two decimals and a decimal comma, never "-0,00" (num::shown).
std::string two(double v);

inline constexpr std::string_view ESC_TAIL = "  [Esc — anuluj]";
inline constexpr std::string_view NEED_SELECTION = "Najpierw zaznacz obiekty (klik lub okno), potem polecenie.";
inline constexpr std::string_view SAME_POINT = "Ten sam punkt co bazowy — wskaż inny.";
inline constexpr std::string_view SCALE_NEEDS_FACTOR = "SKALA: wpisz współczynnik i Enter (np. 2, 0,5 albo 200/170).";
inline constexpr std::string_view CORNER_HELP = "Wskaż narożnik okna myszą albo wpisz x,y.";
inline constexpr std::string_view BASE_HELP = "Podaj punkt bazowy jako x,y (np. 0,0) albo wskaż myszą.";
inline constexpr std::string_view VECTOR_HELP = "Podaj dx,dy albo samą odległość (kierunek = kursor).";
inline constexpr std::string_view AIM_FIRST = "Ustaw kursor w kierunku przesunięcia i wpisz odległość.";
inline constexpr std::string_view POINT_HELP = "Wskaż punkt myszą albo wpisz x,y.  ";
inline constexpr std::string_view ANGLE_HELP = "Podaj kąt w stopniach, np. 90 albo -45.";
inline constexpr std::string_view FACTOR_HELP = "Współczynnik musi być dodatni, np. 2, 0,5 albo 200/170.";
inline constexpr std::string_view AXIS_HELP = "Wskaż drugi punkt osi albo wpisz jej kąt (np. 90 = oś pionowa).";
inline constexpr std::string_view ZERO_WINDOW = "Okno ma zerowy wymiar — wskaż drugi narożnik.";
inline constexpr std::string_view EMPTY_WINDOW =
    "W oknie nic nie ma. ROZCIĄGNIJ: wskaż pierwszy narożnik okna  [Esc — anuluj]";
// A result that would leave the drawing's range is refused whole: nothing
// is pushed, the command waits as before.
inline constexpr std::string_view OUT_OF_RANGE = "Obiekty wyszłyby poza zakres współrzędnych — nic nie zmieniono.";

}  // namespace vm::xform
