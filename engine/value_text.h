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
//
// The drawing's range holds for what is typed as it does for what is read
// from files: a typed coordinate, distance, size or vector with a number
// beyond MAX_DRAWING_MM, or too large to be a number at all, is refused
// with BEYOND_RANGE by every field and command that takes it. Points,
// vectors and sizes are told by their form, before any command sees them;
// a single number only the command can tell (a distance, or a count with
// its own range):
//   point_beyond_range("1e308,0") -> true     point_beyond_range("@0;-2e9") -> true
//   point_beyond_range("30x2e9") -> true      point_beyond_range("12,5;40") -> false
//   point_beyond_range("1e12") -> false       point_beyond_range("S1e20") -> false
//   number_beyond_range("1e12") -> true       number_beyond_range("1e999") -> true
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/types.h"
#include "core/model/finite_entity.h"

namespace vm::value_text {

std::optional<double> parse_num(std::string_view text);
std::optional<Pt> parse_xy(std::string_view text);

// Within MAX_DRAWING_MM of zero (false for nan and infinities).
bool in_range(double v);
bool in_range(Pt p);
// Whether a typed point, vector or set of sizes holds a number beyond the
// range: the text (blanks around, one leading "@") made of numbers and
// their separators only (";", ",", blanks, "<", "x", "*"), two numbers or
// more, or any with "@", read as parse_xy reads them, one of them beyond
// MAX_DRAWING_MM or past the largest double.
bool point_beyond_range(std::string_view text);
// Whether the text is one number (decimal comma or point) beyond the range.
bool number_beyond_range(std::string_view text);

// The items of a typed list between the separators; drop_empty leaves out
// empty items (blanks run together).
std::vector<std::string> split(std::string_view s, char sep, bool drop_empty);

}  // namespace vm::value_text
