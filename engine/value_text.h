// Numbers and points typed by the user where a command asks for a value:
// the command line, a tool's prompt, a value field. Toolkit-free, so the
// drawing tools of engine/ read typed values exactly as the canvas does.
//
// Contract (the decimal comma is Polish; a point works too):
//   parse_num("12,5") -> 12.5     parse_num("abc") -> none   parse_num("inf") -> none
//   parse_xy("12,5;3") -> (12.5, 3)   a ";" separates x and y, "," is a decimal comma
//   parse_xy("12 3") -> (12, 3)       without ";" blanks and "," separate, empty items dropped
//   parse_xy("12, 3") -> (12, 3)      parse_xy("1;2;3") -> none
// Values that are not finite are refused: a coordinate of inf or nan would
// poison every later computation on the drawing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/types.h"

namespace vm::value_text {

std::optional<double> parse_num(std::string_view text);
std::optional<Pt> parse_xy(std::string_view text);

// The items of a typed list between the separators; drop_empty leaves out
// empty items (blanks run together).
std::vector<std::string> split(std::string_view s, char sep, bool drop_empty);

}  // namespace vm::value_text
