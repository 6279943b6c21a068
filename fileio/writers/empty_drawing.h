// The one refusal of every output of a drawing that holds nothing to write:
// a DXF or PLT file through the save-as dialog, SVG and PNG pictures, PDF
// sheets and printing all say the same instead of writing an empty file.
#pragma once

#include <string_view>

namespace vm::writers {

inline constexpr std::string_view EMPTY_MESSAGE = "Rysunek jest pusty.";
// Cutting outputs (PLT, the contours-only DXF) of a drawing that has
// objects, none of which is cut (texts, dimensions, axis lines only).
inline constexpr std::string_view NOTHING_TO_CUT_MESSAGE =
    "Rysunek nie zawiera nic do cięcia (tylko opisy, wymiary albo osie) — plik byłby pusty.";

}  // namespace vm::writers
