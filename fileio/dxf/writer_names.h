// Names of table entries for the writer: the characters DXF does not allow
// in them and a lookup that ignores ASCII case, as DXF names do.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            std::size_t h = 1469598103934665603ull;
            for (char c : s) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            }
            return h;
        }
    };
    struct Eq {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const {
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i) {
                char x = a[i], y = b[i];
                if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
                if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
                if (x != y) return false;
            }
            return true;
        }
    };
    std::unordered_map<std::string, std::size_t, Hash, Eq> map_;
};

}  // namespace vm::dxf
