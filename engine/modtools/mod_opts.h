// The remembered options of the modify tools of one canvas (`mod_opts`):
// what a user typed or chose in one command (an offset distance, a fillet
// radius, the divide count, the hatch pattern, the array's values ...)
// stays for the next command of the same kind in that tab. Kept for the
// canvas's life, never saved.
//
// Why one record for every modify tool: the options bar shows them by one
// set of keys (`mod_state`), the centre mark and the centre line share their
// overhang, and the array tool reads its keys from the same place.
//
// Example: offset typed "R2,5" -> opts.offset == 2.5, the next offset of
// the canvas starts with 2.5; mod_val(opts, "chamfer") == "5;3" after
// "5;3", "5" after "5".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/model/keys.h"
#include "engine/tool.h"

namespace vm::modtools {

// The array's modes; the holes mode is never remembered as the next start.
enum class ArrayMode { Rect, Polar, Holes };
inline constexpr std::array<KeyRow<ArrayMode>, 3> ARRAY_MODES{{
    {ArrayMode::Rect, "rect"},
    {ArrayMode::Polar, "polar"},
    {ArrayMode::Holes, "holes"},
}};
constexpr const auto& key_table(ArrayMode) { return ARRAY_MODES; }

struct ModOpts {
    double offset = 10.0;                         // offset distance, mm (> 0)
    double fillet = 5.0;                          // fillet radius, mm (>= 0)
    std::pair<double, double> chamfer{5.0, 5.0};  // chamfer distances a, b, mm (>= 0)
    int div_n = 4;                                // divide: parts (2 to 10000)
    bool div_split = false;                       // divide: cut into pieces instead of points
    double meas_step = 50.0;                      // measure: step, mm (> 0)
    double cm_ext = 3.0;                          // centre mark and centre line overhang, mm (>= 0)
    double ttr_r = 10.0;                          // tangent circle radius, mm (> 0)
    bool brk_point = false;                       // break at one point instead of between two
    bool tan_par = false;                         // tangent to a line: parallel (else perpendicular)
    bool tan_ext = false;                         // a tangent point beyond an arc's end lengthens the arc
    bool tan_trim = false;                        // two circles become one belt outline
    std::string hatch_pat = "ANSI31";             // a code of hatch::PATTERNS or a library name
    std::optional<double> hatch_scale;            // none: automatic
    double hatch_angle = 0.0;                     // degrees, 0 to below 360
    // The array (its tool reads and writes these).
    std::pair<int, int> grid{3, 2};  // columns, rows
    int polar_n = 6;
    double polar_total = 360.0;
    ArrayMode arr_mode = ArrayMode::Rect;  // Rect or Polar
    double arr_dx = 50.0, arr_dy = 40.0;
    bool arr_gap = false, arr_fit = false;
    double arr_angle = 0.0;
    bool polar_between = false, polar_rot = true, polar_cw = false;
    double holes_pcd = 100.0;
    int holes_n = 6;
    double holes_d = 10.0, holes_a0 = 0.0;
};

// A value in the modify tools' prompts and fields: at most three decimals,
// decimal comma, trailing zeros dropped ("2,5", "10").
std::string fmt3(double v);

// The option keys every modify state holds whatever runs: `whole` and
// `polar` false, `split`, `brk_point`, `tan_par`, `tan_ext`, `tan_trim`.
tool::OptionState base_state(const ModOpts& o);

// The chamfer's distances as its field shows them: "a", or "a;b" when
// they differ.
std::string chamfer_text(const ModOpts& o);

}  // namespace vm::modtools
