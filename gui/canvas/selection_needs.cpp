// Commands that need a selection refuse to start without one. Their tools
// come with their own families, which register the same ids and take over
// the whole start (the refusal included).
#include "engine/command_table.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"

namespace vm::canvas {

void install_selection_needs(Registry& r) {
    for (const char* id : {"move", "copy", "rotate", "scale", "mirror"})
        r.on_run(id, [](Canvas& c, std::string_view cmd) {
            c.cmd.last_cmd = command_table::primary(cmd);
            if (c.selected.empty()) c.say("Najpierw zaznacz obiekty (klik lub okno), potem polecenie.");
        });
    r.on_run("list", [](Canvas& c, std::string_view cmd) {
        c.cmd.last_cmd = command_table::primary(cmd);
        if (c.selected.empty()) c.say("INFO: najpierw zaznacz obiekty (klik lub okno), potem LI.");
    });
}

}  // namespace vm::canvas
