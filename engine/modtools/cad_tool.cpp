/*
 * Sorts typed text into option words, Enter, numbers and command aliases, and gives each tool only
 * a checked value. The order matters: an option word wins over a number, and a number over an
 * alias.
 */
#include "engine/modtools/cad_tool.h"

#include "engine/value_text.h"

namespace vm::modtools {

tool::Answer CadTool::input(const tool::Context& cx, const std::string& t0, const std::string& up) {
    if (auto a = option(up)) return std::move(*a);
    if (t0.empty()) {
        if (auto a = enter(cx)) return std::move(*a);
        return ended();
    }
    std::string_view text = t0;
    bool diameter = false;
    if (takes_diameter()) {
        // The upper-case text lets "d20" work like "D20": the prefix goes, 20 is parsed and number
        // receives 10.
        text = up;
        for (std::string_view d : {"D", "Ø", "ø"})
            if (text.starts_with(d)) {
                diameter = true;
                text.remove_prefix(d.size());
                break;
            }
        if (!diameter && text.starts_with("R")) text.remove_prefix(1);
    }
    if (!counts() && value_text::number_beyond_range(text)) return say(std::string(BEYOND_RANGE));
    const std::optional<double> v = value_text::parse_num(text);
    if (!v)
        if (auto a = alias(t0)) return std::move(*a);
    if (!v || *v < 0 || (*v == 0 && !zero_ok())) return say("Podaj liczbę, np. " + std::string(example()) + ".");
    return number(cx, diameter ? *v / 2 : *v);
}

}  // namespace vm::modtools
