// Names of table entries for the writer: the characters DXF does not allow
// in them and a lookup that ignores ASCII case, as DXF names do.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "fileio/dxf/tags.h"

namespace vm::dxf {

// The name with each character DXF refuses in table names (< > / \ " : ;
// ? * | = ` and control characters) replaced by "_"; an empty name
// becomes "_". Letters of any script stay.
std::string table_name(std::string_view name);
// Whether table_name would change the name.
bool needs_table_name(std::string_view name);

class NameIndex {
public:
    void add(std::string_view name, std::size_t i) { map_.emplace(std::string(name), i); }
    std::optional<std::size_t> find(std::string_view name) const {
        auto it = map_.find(name);
        if (it == map_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::unordered_map<std::string, std::size_t, NameHash, NameEq> map_;
};

}  // namespace vm::dxf
