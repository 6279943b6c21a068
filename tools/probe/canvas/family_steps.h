// The canvas driver's steps of the drawing, clipboard and insert families:
// `layer NAME` (set_draw_layer), `clip copy|cut|paste|orig|base` (the five
// calls of the window's clipboard actions), `insert FILE [NAME]` (repeated
// placement of a clipboard-JSON file's entities, their coordinates local
// with the insertion point at the file's origin, their ids as source ids,
// as the parts library and the text tool start it; NAME defaults to the
// file's name without its extension).
//
// A family's own step registers from a file of its own:
//
//     VM_CANVAS_STEP(FamilyStep{"vector", "vector DX DY",
//                               [](const Words& ws) { ... throw UsageError("...") ... },
//                               [](canvas::Canvas& c, const canvas_script::Step& st) { ... st.words ... }});
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/probe/canvas/script.h"
#include "tools/probe/probe.h"

namespace vm::canvas {
class Canvas;
}

namespace vm::probe {

void play_family_step(canvas::Canvas& c, const canvas_script::Step& st);

using Words = std::vector<std::string>;
struct FamilyStep {
    std::string name;
    std::string usage;
    std::function<void(const Words&)> check;  // throws UsageError for words it cannot take
    std::function<void(canvas::Canvas&, const canvas_script::Step&)> play;
};
bool register_family_step(FamilyStep step);
// The registered step of a name, or null.
const FamilyStep* family_step(std::string_view name);

}  // namespace vm::probe

#define VM_CANVAS_STEP(...) \
    static const bool VM_PROBE_CONCAT(vm_canvas_step_, __COUNTER__) = ::vm::probe::register_family_step(__VA_ARGS__)
