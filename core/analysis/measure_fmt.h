// The number formats of the measurement figures: fixed decimals, thousands
// grouped by a no-break space, a decimal comma.
//
// Why: the measurement rows show sums of lengths and areas that run into
// the millions of square millimetres; grouped digits read at a glance, and
// the no-break space keeps a number whole when a row wraps. Dimension values
// and part names have their own formatter (`dimstyle::fmt_value`), which
// rounds differently and never groups.
//
// Contract:
// - `fmt(v, dec)`: v correctly rounded from its binary value to `dec`
//   decimals (none when dec <= 0), the whole part grouped by three with
//   U+00A0, a decimal comma; a text of zeros only loses its minus sign.
//   Not-a-number and infinities come back as `num::shortest` writes them.
// - `ftrim(v, dec)`: `fmt`, then trailing zeros and a bare comma removed
//   when there is a comma.
// - `fmt_len(v)` = fmt(v) + " mm"; `fmt_area(v)` = fmt(v) + " mm²".
// - From 10^15 on, `fmt` and `ftrim` give num::shown_long(v): never more
//   than 15 significant digits.
//
// Example:
//   fmt(1234567.891) == "1\u00A0234\u00A0567,89";  fmt(-0.001) == "0,00"
//   ftrim(90) == "90";  ftrim(12.34) == "12,34";  fmt_area(5) == "5,00 mm²"
#pragma once

#include <string>

namespace vm::analysis {

std::string fmt(double v, int dec = 2);
std::string ftrim(double v, int dec = 4);
std::string fmt_len(double v);
std::string fmt_area(double v);

}  // namespace vm::analysis
