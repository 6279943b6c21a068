/*
 * Builds the single table of canvas handlers by running every install function listed in
 * families.def, and finds a command id's starter in it, an exact id before any prefix.
 */
#include "gui/canvas/registry.h"

namespace vm::canvas {

#define VM_CANVAS_FAMILY(name) void install_##name(Registry& r);
#include "gui/canvas/families.def"
#undef VM_CANVAS_FAMILY

const Registry::Starter* Registry::starter(std::string_view id) const {
    if (const auto it = starters_.find(id); it != starters_.end()) return &it->second;
    const Starter* best = nullptr;
    std::size_t best_len = 0;
    for (const auto& [prefix, s] : prefixes_)
        if (id.starts_with(prefix) && prefix.size() >= best_len) {
            best = &s;
            best_len = prefix.size();
        }
    return best;
}

const Registry& registry() {
    // Built on first use on the GUI thread; never changed afterwards.
    static const Registry r = [] {
        Registry reg;
#define VM_CANVAS_FAMILY(name) install_##name(reg);
#include "gui/canvas/families.def"
#undef VM_CANVAS_FAMILY
        return reg;
    }();
    return r;
}

}  // namespace vm::canvas
