// What the modify tools' tests share: the running tool seen as a modify
// tool, a closed 100 x 50 rectangle, entity counts by kind.
#pragma once

#include <cstddef>
#include <vector>

#include "core/model/document.h"
#include "engine/modtools/mod_tool.h"
#include "support/tool_run.h"

namespace vm::test {

inline const modtools::ModTool& mod(const ToolRun& r) { return static_cast<const modtools::ModTool&>(*r.tool); }

inline EntityPtr rectangle() {
    return make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}}, true);
}

inline std::size_t count_kind(const Document& d, Kind k) {
    std::size_t n = 0;
    for (const auto& e : d.entities) n += e->kind() == k;
    return n;
}

}  // namespace vm::test
