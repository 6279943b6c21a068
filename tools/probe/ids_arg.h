// The `--ids ID,ID,...` option of the analysis commands.
#pragma once

#include <set>
#include <string>

namespace vm::probe {

// Whole numbers separated by commas; anything else is a UsageError.
std::set<int> parse_ids(const std::string& text);

}  // namespace vm::probe
