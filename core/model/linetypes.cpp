/*
 * Maps linetype names from files onto a fixed table of four and answers questions about the
 * result. Names go through canonical, which yields a table key or no value for by layer; pattern,
 * label and the axis test build on that key. dxf_pattern skips this step and takes a key as it
 * stands in the table.
 */
#include "core/model/linetypes.h"

#include <array>
#include <cmath>
#include <utility>

namespace vm::linetypes {

namespace {

// Changes only a to z, so the bytes of non-ASCII letters pass through and the locale has no
// effect.
std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

const std::vector<Linetype>& LINETYPES() {
    static const std::vector<Linetype> table = {
        {"Continuous", "Ciągła", "Solid line", {}},
        {"HIDDEN", "Ukryta (przerywana)", "Hidden __ __ __ __ __ __ __ __", {3.0, -1.5}},
        {"CENTER", "Osiowa (kreska-kropka)", "Center ____ _ ____ _ ____ _", {9.0, -1.5, 0.0, -1.5}},
        {"PHANTOM", "Dwupunktowa", "Phantom ____ _ _ ____ _ _ ____", {9.0, -1.5, 0.0, -1.5, 0.0, -1.5}},
    };
    return table;
}

const std::vector<std::string_view> ORDER = {"Continuous", "HIDDEN", "CENTER", "PHANTOM"};
const std::vector<std::string_view> AXIS_KINDS = {"CENTER", "PHANTOM"};

const Linetype* find(std::string_view key) {
    for (const Linetype& lt : LINETYPES())
        if (lt.key == key) return &lt;
    return nullptr;
}

// Returns views of string literals, never of the argument or the local upper-case copy, so the
// result outlives both.
std::optional<std::string_view> canonical(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const std::string up = upper_ascii(name);
    if (up == "BYLAYER") return std::nullopt;
    if (up == "CONTINUOUS" || up == "BYBLOCK") return std::string_view("Continuous");
    for (const Linetype& lt : LINETYPES())
        if (upper_ascii(lt.key) == up) return lt.key;
    // Only a leading DOT counts: "DOT2" becomes HIDDEN here, while "DASHDOT2" goes on to the
    // fragments and becomes CENTER.
    if (up.rfind("DOT", 0) == 0) return std::string_view("HIDDEN");
    // Tried in this order: "DASHDOT" must win over "DASH".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> fragments = {{
        {"PHANTOM", "PHANTOM"},
        {"DIVIDE", "PHANTOM"},
        {"CENTER", "CENTER"},
        {"DASHDOT", "CENTER"},
        {"AXIS", "CENTER"},
        {"HIDDEN", "HIDDEN"},
        {"DASH", "HIDDEN"},
        {"ACAD_ISO02", "HIDDEN"},
        {"ACAD_ISO04", "CENTER"},
        {"ACAD_ISO05", "PHANTOM"},
    }};
    for (const auto& [fragment, key] : fragments)
        if (up.find(fragment) != std::string::npos) return key;
    // An unrecognised name is drawn solid rather than treated as by layer.
    return std::string_view("Continuous");
}

std::optional<std::string_view> canonical(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    return canonical(std::string_view(*name));
}

bool is_axis_name(const std::optional<std::string>& own_linetype) {
    if (!own_linetype || own_linetype->empty()) return false;
    const auto key = canonical(std::string_view(*own_linetype));
    if (!key) return false;
    for (std::string_view k : AXIS_KINDS)
        if (k == *key) return true;
    return false;
}

std::vector<double> pattern(const std::optional<std::string>& name) {
    const auto key = canonical(name);
    if (!key) return {};
    // The lookup is not checked for null: every key canonical returns must have a row in the
    // table, including any new fragment target.
    return find(*key)->pattern;
}

std::string label(const std::optional<std::string>& name) {
    const auto key = canonical(name);
    if (!key) return "DuWarstwy";
    return std::string(find(*key)->label);
}

// The key must match exactly, case included. CENTER gives 9 + 1.5 + 0 + 1.5 = 12, so {12, 9, -1.5,
// 0, -1.5}; Continuous and an unknown key both give {0}.
std::vector<double> dxf_pattern(std::string_view key) {
    const Linetype* lt = find(key);
    if (!lt) return {0.0};
    double total = 0.0;
    for (double v : lt->pattern) total += std::fabs(v);
    std::vector<double> out{total};
    out.insert(out.end(), lt->pattern.begin(), lt->pattern.end());
    return out;
}

}  // namespace vm::linetypes
