#include "engine/modtools/make_tool.h"

#include <array>

#include "engine/modtools/array_tool.h"
#include "engine/modtools/axis_tools.h"
#include "engine/modtools/break_tool.h"
#include "engine/modtools/corner_tool.h"
#include "engine/modtools/hatch_tool.h"
#include "engine/modtools/offset_tool.h"
#include "engine/modtools/points_tool.h"
#include "engine/modtools/tangent_tool.h"
#include "engine/modtools/trim_tools.h"
#include "engine/modtools/ttr_tool.h"

namespace vm::modtools {

namespace {

template <class T, auto... Args>
std::unique_ptr<ModTool> made(ModOpts& o) {
    return std::make_unique<T>(Args..., o);
}

constexpr std::array<ModMaker, 14> MOD_MAKERS{{
    {"trim", made<TrimTool>},
    {"extend", made<ExtendTool>},
    {"offset", made<OffsetTool>},
    {"fillet", made<CornerTool, modify::CornerMode::Fillet>},
    {"chamfer", made<CornerTool, modify::CornerMode::Chamfer>},
    {"break", made<BreakTool>},
    {"divide", made<PointsTool, PointsKind::Divide>},
    {"measure", made<PointsTool, PointsKind::Measure>},
    {"centermark", made<CentermarkTool>},
    {"centerline", made<CenterlineTool>},
    {"circle_ttr", made<TtrTool>},
    {"tangent", made<TangentTool>},
    {"hatch", made<HatchTool>},
    {"array", made<ArrayTool>},
}};

}  // namespace

std::span<const ModMaker> mod_makers() { return MOD_MAKERS; }

std::unique_ptr<ModTool> make_tool(std::string_view id, ModOpts& opts) {
    for (const ModMaker& m : MOD_MAKERS)
        if (m.id == id) return m.make(opts);
    return nullptr;
}

}  // namespace vm::modtools
