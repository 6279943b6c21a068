// Dimension-style variables: their names and group codes, the variables of a
// DIMSTYLE table entry and the style override a DIMENSION carries in its
// XDATA (ACAD, "DSTYLE" { code, value ... }).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "fileio/dxf/document.h"

namespace vm::dxf {

struct DimVarInfo {
    std::string_view name;  // lower case, "dimscale"
    int code;               // group code in DIMSTYLE and in the override
};

// Every known variable, in group-code order.
std::span<const DimVarInfo> dim_variables();
// Group code of a variable name (any case, with or without "$"), 0 if unknown.
int dimvar_code(std::string_view name);
// Name of a group code, empty if unknown.
std::string_view dimvar_name(int code);

struct DimOverride {
    int code = 0;  // the variable's group code
    Tag value;     // its value (1000 string, 1005 handle, 1040 real, 1070/1071 integer)
    std::string_view name() const { return dimvar_name(code); }
};

// The dimension-style override of an entity (DIMENSION, LEADER, TOLERANCE,
// ...), in file order; empty when it has none.
std::vector<DimOverride> dim_overrides(const Entity& e);
// One variable of the override, or nothing.
std::optional<Tag> dim_override(const Entity& e, std::string_view name);

}  // namespace vm::dxf
