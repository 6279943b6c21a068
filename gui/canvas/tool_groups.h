// The groups of command names that dispatch, input routing and the tool
// families test the running command (`Canvas::cmd.tool`) against.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vm::canvas {

inline constexpr std::array<std::string_view, 6> XF_TOOLS{"move", "copy", "rotate", "scale", "mirror", "stretch"};
// They also take a typed vector and distance fields.
inline constexpr std::array<std::string_view, 3> VEC_TOOLS{"move", "copy", "stretch"};
inline constexpr std::array<std::string_view, 14> MOD_TOOLS{
    "trim",    "extend", "offset",     "fillet",     "chamfer",    "array",   "break",
    "divide",  "measure", "centermark", "centerline", "circle_ttr", "tangent", "hatch"};
// The modify commands that pick one object at a time: MOD_TOOLS less array and hatch.
inline constexpr std::array<std::string_view, 12> PICK_TOOLS{
    "trim", "extend", "offset", "fillet", "chamfer", "break", "divide", "measure", "centermark", "centerline",
    "circle_ttr", "tangent"};

template <std::size_t N>
bool in_group(const std::array<std::string_view, N>& group, const std::optional<std::string>& tool) {
    return tool && std::find(group.begin(), group.end(), *tool) != group.end();
}

}  // namespace vm::canvas
