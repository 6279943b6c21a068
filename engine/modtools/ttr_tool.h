// The tangent circle of a given radius as a modify tool (cad_tool.h):
// pick -> second -> (edit) -> pick; the radius typed at any stage (D or Ø
// before it: a diameter).
//
// Example: "D20" -> radius 10; "R0" -> "Podaj liczbę, np. 10 (D20 — średnica)."
#pragma once

#include <optional>

#include "engine/modtools/cad_tool.h"

namespace vm::modtools {

class TtrTool : public CadTool {
public:
    explicit TtrTool(ModOpts& o) : CadTool("circle_ttr", o) {}
    tool::Preview preview(const tool::Context& cx) const override;

protected:
    std::string prompt() const override;
    tool::Answer picked(const tool::Context& cx, int hit, Pt raw) override;
    void after_error() override { drop_first(); }
    bool takes_diameter() const override { return true; }
    std::string_view example() const override { return "10 (D20 — średnica)"; }
    tool::Answer number(const tool::Context& cx, double v) override;
    void add_options(tool::OptionState& s) const override { s["mod_val"] = fmt3(opts_.ttr_r); }
};

}  // namespace vm::modtools
