// The readers of text typed while a drawing tool runs, and the number format
// of its prompts and messages. Each reader keeps its own rule on purpose:
// a plain number reads a decimal comma, a point reads "," as a separator
// unless ";" separates, an option letter takes a number only in its short
// written form, a pair of sizes is split at one "x". Values that are not
// finite ("inf", "nan" and their kin) are refused by every reader: nothing
// can be drawn from them.
//
// Contract:
//   _num("2,5") == 2.5          _num("1,000.5") -> none     _num("inf") -> none
//   parse_point("12,5;40", {}) == (12.5, 40)     parse_point("12,5,40", {}) -> none
//   parse_point("@10<90", (1,1)) == (1, 11)      parse_point("@1,2", none) -> none
//   _opt_num("R 2,5", {"R","F","K"}) == ("R", 2.5)  _opt_num("R1E3", ...) -> none
//   _dims("30 * 10") == (30, 10)  _dims("30x10x2") -> none
//   _fmt(12.345) == "12,35"  _fmt(2.675) == "2,67"  _fmt(-0.004) == "0"
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/geom/types.h"

namespace vm::draw {

std::optional<double> _num(std::string_view text);
std::optional<Pt> parse_point(std::string_view text, std::optional<Pt> base);
// `text` is already upper-cased by the caller.
std::optional<std::pair<std::string, double>> _opt_num(std::string_view text,
                                                       std::initializer_list<std::string_view> keys);
std::optional<std::pair<double, double>> _dims(std::string_view text);
std::string _fmt(double v);

// Upper case of ASCII and the Polish letters (UTF-8); other bytes stay.
std::string upper_pl(std::string_view text);
// Lower case of ASCII, the Polish letters and "Ø".
std::string lower_pl(std::string_view text);
std::string strip(std::string_view text);      // blanks at both ends removed
std::string no_blanks(std::string_view text);  // every blank removed

}  // namespace vm::draw
