// The 21 built-in parametric families in four categories, the metric
// thread table the fasteners read, and the families' validation rules.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/library/library.h"

namespace vm::library {

// Metric thread sizes [mm]: s across flats of nut and bolt head (ISO 4032,
// ISO 4017), k bolt head height (ISO 4017), m nut height (ISO 4032), d1 hole
// and d2 outside diameter of the plain washer and h its thickness (ISO 7089).
struct Thread {
    double s, k, m, d1, d2, h;
};
const std::map<std::string, Thread, std::less<>>& METRIC();
// The thread names in table order ("M5" … "M24").
const std::vector<std::string>& M_LIST();
// The nominal diameter: the number after the M.
double nominal(std::string_view thread);

const std::vector<std::string>& CATEGORIES();
// The families in display order.
const std::vector<LibItem>& BUILTIN();
const std::map<std::string, const LibItem*, std::less<>>& BUILTIN_BY_KEY();

// The first refusing rule of family `key` for complete values, or nothing.
std::optional<std::string> validate_family(std::string_view key, const Values& v);

}  // namespace vm::library
