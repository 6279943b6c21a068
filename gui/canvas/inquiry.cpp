// The inquiry commands: distance, point, area and the selection summary.
// Picking points is the engine tool `MeasTool` (engine/inquiry/), run by
// the tool host; the area of a selection and the summary answer at once
// (core/analysis/area_data.h) and leave the canvas idle.
#include "core/analysis/area_data.h"
#include "engine/command_table.h"
#include "engine/inquiry/meas_tool.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"

namespace vm::canvas {

namespace {

// `start_measure`.
void start_measure(Canvas& c, inquiry::MeasMode mode) {
    c.start_tool(std::make_unique<inquiry::MeasTool>(mode));
    c.cmd.last_cmd = command_table::primary(to_key(mode));
    c.setFocus();
}

}  // namespace

void install_inquiry(Registry& r) {
    r.on_run("dist", [](Canvas& c, std::string_view) { start_measure(c, inquiry::MeasMode::Dist); });
    r.on_run("id", [](Canvas& c, std::string_view) { start_measure(c, inquiry::MeasMode::Id); });
    r.on_run("area", [](Canvas& c, std::string_view id) {
        if (c.selected.empty()) {
            start_measure(c, inquiry::MeasMode::Area);
            return;
        }
        c.cmd.last_cmd = command_table::primary(id);
        c.say(analysis::area_report(c.doc, c.selected));
    });
    r.on_run("list", [](Canvas& c, std::string_view id) {
        c.cmd.last_cmd = command_table::primary(id);
        c.say(c.selected.empty() ? "INFO: najpierw zaznacz obiekty (klik lub okno), potem LI."
                                 : analysis::list_report(c.doc, c.selected));
    });
}

}  // namespace vm::canvas
