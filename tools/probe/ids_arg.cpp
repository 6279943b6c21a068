/*
 * Turns the option's text into a set, so repeated ids collapse and come out ascending.
 */
#include "tools/probe/ids_arg.h"

#include <algorithm>
#include <optional>

#include "core/geom/num.h"
#include "tools/probe/probe.h"

namespace vm::probe {

std::set<int> parse_ids(const std::string& text) {
    std::set<int> ids;
    std::size_t at = 0;
    // With `<=`, an empty piece is still parsed: "3," yields "3", then "" at position 2.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        const std::optional<long long> v = num::parse_int(item);
        if (!v) throw UsageError("--ids wants ids separated by commas: " + text);
        ids.insert(static_cast<int>(*v));
        at = comma + 1;
    }
    return ids;
}

}  // namespace vm::probe
