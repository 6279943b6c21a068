// The program's four linetypes, their Polish labels and dash patterns, the
// mapping of any linetype name from a file onto them, and the axis test.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm::linetypes {

struct Linetype {
    std::string_view key;          // stored in entities and layers, written to DXF
    std::string_view label;        // Polish label
    std::string_view description;  // DXF description
    std::vector<double> pattern;   // mm: dash > 0, gap < 0, dot 0; empty = solid
};

// The table in the offering order (Continuous, HIDDEN, CENTER, PHANTOM).
const std::vector<Linetype>& LINETYPES();
extern const std::vector<std::string_view> ORDER;
extern const std::vector<std::string_view> AXIS_KINDS;

// The table entry of a key, or null.
const Linetype* find(std::string_view key);

// A LINETYPES key for any name from a file or the user; no value = by layer
// (an empty name, "BYLAYER").
std::optional<std::string_view> canonical(std::string_view name);
std::optional<std::string_view> canonical(const std::optional<std::string>& name);
inline std::optional<std::string_view> canonical(const std::string& name) { return canonical(std::string_view(name)); }
inline std::optional<std::string_view> canonical(const char* name) { return canonical(std::string_view(name)); }

// Whether an entity's own linetype marks it as an axis or phantom line. Only
// the entity's own field counts: by layer is never an axis, whatever the
// layer's linetype.
bool is_axis_name(const std::optional<std::string>& own_linetype);
template <class E>
bool is_axis(const E& entity) {
    return is_axis_name(entity.linetype);
}

// A fresh copy of the pattern; empty for by layer and Continuous.
std::vector<double> pattern(const std::optional<std::string>& name);

// Polish label; "DuWarstwy" for by layer.
std::string label(const std::optional<std::string>& name);

// The pattern preceded by its total length (sum of absolute values).
std::vector<double> dxf_pattern(std::string_view key);

}  // namespace vm::linetypes
