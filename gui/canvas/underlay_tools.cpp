// The underlay tools `ul:cal` and `ul:move`: the engine tool of
// engine/ultools/ run by the tool host, with the one thing only the canvas
// can do: after a calibration the view is fitted to the drawing and the
// underlays, once the change is on the undo stack. The images are the
// underlay painting's (underlay_paint.cpp), never read here.
#include <QUndoStack>

#include "engine/qt/undo_adapter.h"
#include "engine/ultools/ul_tool.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"

namespace vm::canvas {

namespace {

class UlRun : public ultools::UnderlayTool {
public:
    UlRun(Canvas& c, ultools::UlMode mode) : UnderlayTool(mode), c_(c) {}
    tool::Answer click(const tool::Context& cx, Pt p, tool::Mods m) override {
        return settle(UnderlayTool::click(cx, p, m));
    }
    tool::Answer text(const tool::Context& cx, std::string_view t) override {
        return settle(UnderlayTool::text(cx, t));
    }

private:
    // The calibration pushed here, so the fit sees the new sizes.
    tool::Answer settle(tool::Answer a) {
        if (!fit_view() || !a.edit) return a;
        if (std::unique_ptr<Command> cmd = a.edit(c_.doc)) qt_undo::push(c_.undo, std::move(cmd));
        a.edit = nullptr;
        c_.fit();
        return a;
    }
    Canvas& c_;
};

// `start_underlay_tool`.
void start_underlay_tool(Canvas& c, ultools::UlMode mode) {
    c.start_tool(std::make_unique<UlRun>(c, mode));
    if (c.cmd.engine_tool) c.setFocus();
}

}  // namespace

void install_underlay_tools(Registry& r) {
    r.on_run("ul:cal", [](Canvas& c, std::string_view) { start_underlay_tool(c, ultools::UlMode::Cal); });
    r.on_run("ul:move", [](Canvas& c, std::string_view) { start_underlay_tool(c, ultools::UlMode::Move); });
}

}  // namespace vm::canvas
