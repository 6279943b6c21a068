// The modify tools by command id: one row per command (MOD_MAKERS), so a new
// tool (the array) is one row.
//
// Example: make_tool("fillet", opts) -> a CornerTool in fillet mode;
// make_tool("line", opts) -> null.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "engine/modtools/mod_tool.h"

namespace vm::modtools {

struct ModMaker {
    std::string_view id;
    std::unique_ptr<ModTool> (*make)(ModOpts&);
};

// Every command id that make_tool knows.
std::span<const ModMaker> mod_makers();

// The tool of a command id, with the canvas's remembered options; null for
// an id without a modify tool.
std::unique_ptr<ModTool> make_tool(std::string_view id, ModOpts& opts);

}  // namespace vm::modtools
