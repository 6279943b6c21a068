// Centre mark and centre line as modify tools (cad_tool.h); both put their
// lines on the axis layer "OSIE", made with colour 7 outside the undo step
// just before the push, and share the overhang `cm_ext` (zero allowed).
//
// Centre mark started on a selection marks every hole among it at once and
// ends (one step "Oś otworu"); a selection without circles falls back to
// clicks without a word. Centre line: the first pick must be a straight
// segment, the second gives the axis between them ("Oś między liniami");
// the preview draws that axis while the cursor is over a second segment.
//
// Example: four circles selected, OO -> four crosses in one step, the
// command over.
#pragma once

#include <optional>

#include "engine/modtools/cad_tool.h"

namespace vm::modtools {

// What both axis tools share: the overhang typed (zero allowed) and shown.
class AxisTool : public CadTool {
public:
    using CadTool::CadTool;

protected:
    bool zero_ok() const override { return true; }
    std::string_view example() const override { return "3"; }
    tool::Answer number(const tool::Context& cx, double v) override;
    void add_options(tool::OptionState& s) const override { s["mod_val"] = fmt3(opts_.cm_ext); }
};

class CentermarkTool : public AxisTool {
public:
    explicit CentermarkTool(ModOpts& o) : AxisTool("centermark", o) {}

protected:
    std::string prompt() const override;
    tool::Answer begin(const tool::Context& cx, const std::vector<int>& pre) override;
    tool::Answer picked(const tool::Context& cx, int hit, Pt raw) override;
};

class CenterlineTool : public AxisTool {
public:
    explicit CenterlineTool(ModOpts& o) : AxisTool("centerline", o) {}
    tool::Preview preview(const tool::Context& cx) const override;

protected:
    std::string prompt() const override;
    tool::Answer picked(const tool::Context& cx, int hit, Pt raw) override;
    void after_error() override { drop_first(); }
};

}  // namespace vm::modtools
