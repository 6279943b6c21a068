// The drawing family's own: the running drawing command as an engine tool
// (the tool host forwards clicks, typed text and the finish; this applies
// each result through its DrawHost) and the value fields' state, shared by
// draw.cpp and draw_dyn.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/draw/draw_host.h"
#include "engine/tool.h"
#include "gui/canvas/draw.h"

namespace vm::canvas {

class DrawRun : public tool::Tool {
public:
    DrawRun(Canvas& c, draw::DrawStart s);
    draw::DrawTool& tool() const;
    // `_draw_apply`: the result through the host (undo step, colour and
    // linetype, the prompt line's text); the field closes, the snap hit and
    // polar hint are forgotten, the tracking lines cleared, the tracked
    // points too unless the result is only a message. `done` ends the tool.
    tool::Answer apply(draw::DrawResult res, bool quiet = false);

    std::string name() const override;
    tool::Answer start(const tool::Context&) override;
    tool::Answer click(const tool::Context&, Pt p, tool::Mods) override;
    tool::Answer text(const tool::Context& cx, std::string_view t) override;
    tool::Answer finish(const tool::Context&, bool silent) override;
    tool::Preview preview(const tool::Context& cx) const override;
    tool::CursorRule cursor_rule(const tool::Context&) const override;
    std::optional<Pt> base_point() const override;

private:
    Canvas& c_;
    mutable draw::DrawHost host_;
    std::string first_prompt_;
};

// The running drawing command, or null.
DrawRun* draw_run(Canvas& c);
DynState& dyn_state(Canvas& c);
// `_dyn_store`: the open field's value locked; false (with the refusal in
// the prompt line, the refused text left in the field selected) when the
// caller must stop.
bool dyn_store(Canvas& c);

}  // namespace vm::canvas
