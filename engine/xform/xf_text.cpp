#include "engine/xform/xf_text.h"

#include <cmath>

#include "core/geom/num.h"
#include "engine/value_text.h"

namespace vm::xform {

std::optional<double> parse_factor(std::string_view text) {
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return value_text::parse_num(text);
    const auto a = value_text::parse_num(text.substr(0, slash));
    const auto b = value_text::parse_num(text.substr(slash + 1));
    if (!a || !b || std::abs(*b) < 1e-12) return std::nullopt;
    const double k = *a / *b;
    if (!std::isfinite(k)) return std::nullopt;
    return k;
}

std::string two(double v) { return num::shown(v, 2, false); }

}  // namespace vm::xform
