// The expression calculator: what the user may type wherever a value is
// asked for ("=1242/3", "@=3*4;-2", a dynamic-input field, the calculator
// page).
//
// It has a parser of its own for a small arithmetic language and evaluates
// only a fixed whitelist of operators, functions and constants; nothing
// typed is ever run as a program. Numbers take the Polish decimal comma (a
// point works too), function arguments are separated by semicolons, angles
// are in degrees, every value is a double. Every failure is a CalcError
// whose message is shown to the user word for word:
//
//     evaluate("=12,5*4")            -> 50
//     evaluate("-2^2")               -> -4      (power binds tighter than sign)
//     evaluate("atan2(3;4)")         -> 36.869897645844...
//     evaluate("ans+1", 2)           -> 3
//     evaluate("1/0")                -> CalcError "Dzielenie przez zero."
//     evaluate("2pi")                -> CalcError "Błąd w wyrażeniu „2pi”."
//     evaluate("1,5;2")              -> CalcError "Niedozwolony element w „1,5;2”."
//     expand("@=3*4;-2")             -> {"@12;-2", {12, -2}}
//     expand("1,5")                  -> {"1,5", {}}  (not an expression: the point 1,5)
//     fmt(1.0 / 3)                   -> "0,333333";  fmt_input(1.0 / 3) -> "0.333333"
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/errors.h"

namespace vm::calc {

class CalcError : public UserError {
public:
    using UserError::UserError;
};

// The longest prepared text (in characters, after "^" became "**").
inline constexpr std::size_t MAX_LEN = 300;
// The largest magnitude of an exponent.
inline constexpr double MAX_EXPONENT = 64.0;

// The value of an expression; `ans` is the previous result, if any. One
// leading "=" is dropped.
double evaluate(std::string_view text, std::optional<double> ans = std::nullopt);

// A number for display: fixed notation with `dec` places (never an
// exponent: 2^64 shows all its 20 digits), trailing zeros and point removed,
// decimal comma, never "-0".
std::string fmt(double v, int dec = 6);
// As fmt with a decimal point, for command text (a comma there would make
// the value a point "x,y").
std::string fmt_input(double v, int dec = 6);

// Whether the trimmed text starts with "=" or "@=".
bool is_expr(std::string_view text);

struct Expansion {
    std::string text;            // the command text the entry stands for
    std::vector<double> values;  // one or two; none for a text that is not an expression
};

// An "=" entry (one value or x;y, "@=" for a relative point) turned into
// command text; any other text comes back unchanged with no values. Only the
// entry's one "=" is dropped ("==5" fails), and a failure quotes the whole
// entry as typed: "=2pi" -> CalcError "Błąd w wyrażeniu „=2pi”."
Expansion expand(std::string_view text, std::optional<double> ans = std::nullopt);

// The text split at every separator outside parentheses; at least one piece.
std::vector<std::string> split_top(std::string_view body, char sep = ';');

// The mass of a sheet part in kilograms.
double mass_kg(double area_mm2, double thickness_mm, double density_g_cm3);

struct Material {
    std::string_view name;
    double density;  // g/cm³
};
// The calculator page's materials; the first is the default.
inline constexpr std::array<Material, 5> MATERIALS = {{
    {"Stal", 7.85},
    {"Stal nierdzewna", 7.9},
    {"Aluminium", 2.7},
    {"Mosiądz", 8.5},
    {"Miedź", 8.96},
}};

}  // namespace vm::calc
