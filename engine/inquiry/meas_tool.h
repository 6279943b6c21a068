// The point-picking inquiry commands as one engine tool (engine/tool.h): the
// distance between two points (`dist`), the coordinates of one point (`id`)
// and the area and perimeter of a polygon picked point by point (`area`
// without a selection). They change nothing and push no undo step; every
// answer is one prompt line.
//
// Contract:
// - `name` is "meas" while it runs; object snap works (nothing left out),
//   nothing is highlighted. Every prompt ends with "  ·  Esc — koniec".
// - A click: `id` ends with "Punkt: X = {x}  ·  Y = {y}" (three decimals);
//   `dist` takes a first point, then ends with `dist_report`; `area` adds the
//   point unless it lies within 1e-9 mm of the last one.
// - Typed text (trimmed, "=" expressions already expanded by the canvas):
//   empty ends (`area` with three points or more with its answer, otherwise
//   "Zakończono."); in `area` U, C or COFNIJ (any case) drops the last point;
//   otherwise a point (x,y or x;y, "@" relative to the last point, absolute
//   without one), or "Wskaż punkt myszą albo wpisz x,y (x;y z przecinkiem
//   dziesiętnym)." for what does not read as one.
// - Preview once a point exists: `dist` the rubber line to the cursor with
//   "L={length}" (three decimals, decimal point); `area` the dashed polygon
//   of the points and the cursor filled at alpha 40, from three corners on
//   with "Pole {a} mm²   obwód {p}" (two decimals, decimal point).
//
// Example: dist, click (0, 0), click (3, 4) ->
//   "Odległość = 5 mm  ·  ΔX = 3  ·  ΔY = 4  ·  kąt 53,13°", done.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/model/keys.h"
#include "engine/tool.h"

namespace vm::inquiry {

enum class MeasMode { Dist, Id, Area };
inline constexpr std::array<KeyRow<MeasMode>, 3> MEAS_MODES{{
    {MeasMode::Dist, "dist"},
    {MeasMode::Id, "id"},
    {MeasMode::Area, "area"},
}};
constexpr const auto& key_table(MeasMode) { return MEAS_MODES; }

inline constexpr std::string_view MEAS_END = "  ·  Esc — koniec";
inline constexpr std::string_view BAD_POINT_MSG = "Wskaż punkt myszą albo wpisz x,y (x;y z przecinkiem dziesiętnym).";

// "Odległość = {L} mm  ·  ΔX = {dx}  ·  ΔY = {dy}  ·  kąt {angle}°": L, dx
// and dy with three decimals, the angle (modulo 360, 0 for a zero vector)
// with two.
std::string dist_report(Pt a, Pt b);
// "Punkt: X = {x}  ·  Y = {y}", three decimals.
std::string point_report(Pt p);

class MeasTool : public tool::Tool {
public:
    explicit MeasTool(MeasMode mode) : mode_(mode) {}

    MeasMode mode() const { return mode_; }
    const std::vector<Pt>& points() const { return pts_; }
    // `_meas_prompt`: the prompt of the current state.
    std::string prompt() const;

    std::string name() const override { return "meas"; }
    tool::Answer start(const tool::Context&) override;
    tool::Answer click(const tool::Context&, Pt p, tool::Mods) override;
    tool::Answer text(const tool::Context&, std::string_view t) override;
    tool::Preview preview(const tool::Context& cx) const override;
    tool::CursorRule cursor_rule(const tool::Context&) const override;

private:
    tool::Answer picked(Pt p);
    tool::Answer ask() const;

    MeasMode mode_;
    std::vector<Pt> pts_;
};

}  // namespace vm::inquiry
