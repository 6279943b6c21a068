// Locale-independent number text.
//
// Everything that writes or reads numbers in files, JSON and messages goes
// through these helpers. They sit on std::to_chars/std::from_chars, which
// never look at the C locale: once Qt has switched it to the user's locale,
// printf would write "0,5" and strtod would stop at the dot.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vm::num {

// Modulo whose result takes the sign of the divisor (so angle % 360 lies in
// [0, 360)); -0.0 and tiny negatives behave as in the usual float modulo of
// scripting languages: (-1e-20) mod 360 gives 360.
double fmod_floor(double a, double b);

// Shortest text that reads back to the same double, written like a script's
// repr: "1.0", "0.1", "1e-05", "1e+16", "-0.0", "inf", "nan".
std::string shortest(double v);

// Shortest round-trip digits without exponent ("100000", "0.00001", "-2.5"),
// used where a reader may not accept exponents (DXF values).
std::string shortest_plain(double v);

// Fixed notation with exactly `places` decimals, correctly rounded from the
// exact binary value (exact ties go to even): fixed(2.675, 2) == "2.67".
std::string fixed(double v, int places);

// fixed() with trailing zeros and a trailing point removed ("2.50" -> "2.5",
// "3.00" -> "3"); the sign of a value that rounds to zero stays ("-0").
std::string fixed_trim(double v, int places);

// A number for a line the user reads: fixed() with `places` decimals (with
// `trim`, trailing zeros and a trailing point removed), a decimal comma, and
// never a signed zero: a value that rounds to zero shows as "0" ("0,00").
// A value too long for fixed notation is shown_long() instead.
// shown(-0.0001, 3) == "0", shown(12.5, 3) == "12,5", shown(10, 2, false) == "10,00".
std::string shown(double v, int places, bool trim = true);

// shown() in fixed notation at any size: every digit of the integer part,
// never an exponent. For the calculator, whose answer the digits are
// (shown_fixed(2^64, 6) == "18446744073709551616"); a message whose number
// has no bound (a typed angle or factor) takes shown().
std::string shown_fixed(double v, int places, bool trim = true);

// From 10^15 on, fixed notation writes every digit of a number (309 of them
// for 1e308) where no more than 15 mean anything: the number formats of
// messages write such a value as shown_long() does, 15 significant digits
// in exponent form with a decimal comma. Coordinates, vectors and sizes stay
// within the drawing's range, far below; angles, factors, areas and masses
// need not.
inline constexpr double LONG_NUMBER = 1e15;
bool too_long(double v);  // finite and |v| >= LONG_NUMBER
// shown_long(1e308) == "1e+308", shown_long(-1.25e20) == "-1,25e+20".
std::string shown_long(double v);

// printf-style general notation with `sig` significant digits ("1e+09",
// "-1.23e+09", "0.5").
std::string general(double v, int sig);

// Decimal rounding on the shortest text of the number (so 2.675 is treated
// as the decimal 2.675), halves away from zero. Exactly `places` decimals;
// the sign of a negative value that rounds to zero is kept ("-0.00").
std::string round_half_up_text(double v, int places);
double round_half_up(double v, int places);

// Decimal rounding on the shortest text of the number, exact halves to even.
std::string round_half_even_text(double v, int places);

// Rounding of the exact binary value to `places` decimals, exact ties to even
// (what scripting languages' round(x, n) does): round_binary(2.675, 2) == 2.67.
double round_binary(double v, int places);

// Whole-string parsers: optional blanks around, an optional leading '+'.
// Anything else left over, or an empty text, gives no value.
std::optional<double> parse_double(std::string_view s);
// As parse_double, but refuses inf and nan.
std::optional<double> parse_finite(std::string_view s);
std::optional<long long> parse_int(std::string_view s);

std::string int_text(long long v);

}  // namespace vm::num
