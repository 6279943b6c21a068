// Divide and measure as modify tools (cad_tool.h): a click on an object
// puts the points (divide: n equal parts, or the object cut into n pieces
// with `div_split`; measure: every step from the end nearer the click).
// Started with exactly one object selected, the tool first asks for the
// value of that object (stage "value": a typed value, Enter or any click
// applies it; the value is remembered only when the operation succeeded).
//
// A divide count is a whole number of at least 2; one above the
// operation's limit of 10 000 parts is refused with its message before it
// becomes an integer (so 1e12 is no overflow).
//
// Example: one line selected, DIV -> "PODZIEL (punkty): liczba części
// (Enter = 4)  ·  T — punkty / tnij  [Esc — koniec]"; Enter -> 3 points,
// one step "Podziel"; "2.5" -> "Liczba części — całkowita, co najmniej 2."
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/modtools/cad_tool.h"

namespace vm::modtools {

inline constexpr std::string_view WHOLE_PARTS_MSG = "Liczba części — całkowita, co najmniej 2.";
inline constexpr std::string_view OTHER_VALUE = "  ·  podaj inną wartość albo Esc";
inline constexpr std::size_t PREVIEW_POINTS = 2000;  // points the preview draws at most

enum class PointsKind { Divide, Measure };

class PointsTool : public CadTool {
public:
    PointsTool(PointsKind kind, ModOpts& o);
    tool::Preview preview(const tool::Context& cx) const override;

protected:
    std::string prompt() const override;
    tool::Answer begin(const tool::Context& cx, const std::vector<int>& pre) override;
    std::optional<tool::Answer> any_click(const tool::Context& cx, Pt raw, Pt snapped) override;
    tool::Answer picked(const tool::Context& cx, int hit, Pt raw) override;
    std::optional<tool::Answer> option(const std::string& up) override;
    std::optional<tool::Answer> enter(const tool::Context& cx) override;
    std::string_view example() const override { return kind_ == PointsKind::Divide ? "6" : "50"; }
    bool counts() const override { return kind_ == PointsKind::Divide; }
    tool::Answer number(const tool::Context& cx, double v) override;
    bool hovers() const override { return stage_ != Stage::Value; }
    void add_options(tool::OptionState& s) const override;

private:
    // `_mod_apply_value`: the operation on the object chosen before the
    // command with v (none: the remembered value).
    tool::Answer apply_value(const tool::Context& cx, std::optional<double> v);

    PointsKind kind_;
    int eid_ = -1;
    struct Points {
        int id = -1;
        std::uint64_t gen = 0;
        double value = 0;
        std::optional<Pt> near;
        std::vector<Pt> pts;
    };
    mutable std::optional<Points> cache_;
};

}  // namespace vm::modtools
