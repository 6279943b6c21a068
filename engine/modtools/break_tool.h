// Break as a modify tool (mod_tool.h): with `brk_point` one click splits
// the object at that point; otherwise the first click takes the object and
// its first point and the second (snapped: object snap works in that stage
// only) takes the other, and the stretch between them goes. An empty Enter
// in the second stage breaks at the first point only.
//
// Example: "P" -> brk_point on, "PRZERWIJ (w punkcie (dzieli na dwa)):
// kliknij obiekt w miejscu przerwy  ·  P — dwa punkty  [Esc — koniec]".
#pragma once

#include "engine/modtools/mod_tool.h"

namespace vm::modtools {

class BreakTool : public ModTool {
public:
    explicit BreakTool(ModOpts& o) : ModTool("break", o) {}
    tool::Preview preview(const tool::Context& cx) const override;

protected:
    std::string prompt() const override;
    std::optional<tool::Answer> any_click(const tool::Context& cx, Pt raw, Pt snapped) override;
    tool::Answer picked(const tool::Context& cx, int hit, Pt raw) override;
    tool::Answer input(const tool::Context& cx, const std::string& t0, const std::string& up) override;
    bool snaps() const override { return stage_ == Stage::Second; }
    bool hovers() const override { return stage_ != Stage::Second; }

private:
    int eid_ = -1;
    Pt p1_;
};

}  // namespace vm::modtools
