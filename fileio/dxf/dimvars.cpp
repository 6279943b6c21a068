/*
 * Maps variable names to group codes through one static table, and reads values by code from two
 * places: the tags of a dimension style and the ACAD xdata of an entity. Lookups by name go
 * through dimvar_code() first, so an unknown name ends there with no result. The style and the
 * override are read separately; nothing here merges them.
 */
#include "fileio/dxf/dimvars.h"

#include <algorithm>
#include <array>

namespace vm::dxf {
namespace {

// The dimension-style variables with their DXF group codes.
constexpr DimVarInfo VARS[] = {
    {"dimpost", 3},    {"dimapost", 4},   {"dimblk_name", 5}, {"dimblk1_name", 6}, {"dimblk2_name", 7},
    {"dimscale", 40},  {"dimasz", 41},    {"dimexo", 42},    {"dimdli", 43},    {"dimexe", 44},
    {"dimrnd", 45},    {"dimdle", 46},    {"dimtp", 47},     {"dimtm", 48},     {"dimfxl", 49},
    {"dimjogang", 50}, {"dimtfill", 69},  {"dimtfillclr", 70}, {"dimtol", 71},  {"dimlim", 72},
    {"dimtih", 73},    {"dimtoh", 74},    {"dimse1", 75},    {"dimse2", 76},    {"dimtad", 77},
    {"dimzin", 78},    {"dimazin", 79},   {"dimarcsym", 90}, {"dimtxt", 140},   {"dimcen", 141},
    {"dimtsz", 142},   {"dimaltf", 143},  {"dimlfac", 144},  {"dimtvp", 145},   {"dimtfac", 146},
    {"dimgap", 147},   {"dimaltrnd", 148}, {"dimalt", 170},  {"dimaltd", 171},  {"dimtofl", 172},
    {"dimsah", 173},   {"dimtix", 174},   {"dimsoxd", 175},  {"dimclrd", 176},  {"dimclre", 177},
    {"dimclrt", 178},  {"dimadec", 179},  {"dimunit", 270},  {"dimdec", 271},   {"dimtdec", 272},
    {"dimaltu", 273},  {"dimalttd", 274}, {"dimaunit", 275}, {"dimfrac", 276},  {"dimlunit", 277},
    {"dimdsep", 278},  {"dimtmove", 279}, {"dimjust", 280},  {"dimsd1", 281},   {"dimsd2", 282},
    {"dimtolj", 283},  {"dimtzin", 284},  {"dimaltz", 285},  {"dimalttz", 286}, {"dimfit", 287},
    {"dimupt", 288},   {"dimatfit", 289}, {"dimfxlon", 290}, {"dimtxtdirection", 294},
    {"dimtxsty", 340}, {"dimldrblk", 341}, {"dimblk", 342},  {"dimblk1", 343},  {"dimblk2", 344},
    {"dimltype", 345}, {"dimltex1", 346}, {"dimltex2", 347}, {"dimlwd", 371},   {"dimlwe", 372},
};

std::string_view strip_dollar(std::string_view s) {
    if (!s.empty() && s.front() == '$') s.remove_prefix(1);
    return s;
}

}  // namespace

// The span views a static table, so it never expires.
std::span<const DimVarInfo> dim_variables() { return VARS; }

int dimvar_code(std::string_view name) {
    name = strip_dollar(name);
    for (const auto& v : VARS)
        if (iequals(v.name, name)) return v.code;
    return 0;
}

std::string_view dimvar_name(int code) {
    for (const auto& v : VARS)
        if (v.code == code) return v.name;
    return {};
}

std::vector<DimOverride> dim_overrides(const Entity& e) {
    std::vector<DimOverride> out;
    Tags x = e.xdata("ACAD");
    std::size_t i = 0;
    // 1000 "DSTYLE", 1002 "{", then pairs of 1070 code and value, 1002 "}".
    while (i < x.size() && !(x[i].code == 1000 && x[i].str() == "DSTYLE")) ++i;
    if (i >= x.size()) return out;
    ++i;
    // The opening brace is optional; without it the pairs are read straight away.
    if (i < x.size() && x[i].code == 1002 && x[i].str() == "{") ++i;
    // Needs two tags left, so a code without a value at the end is dropped.
    while (i + 1 < x.size()) {
        if (x[i].code == 1002) break;
        // Any other tag is stepped over singly until the next 1070, which brings the reader back
        // to a pair.
        if (x[i].code != 1070) {
            ++i;
            continue;
        }
        // The value is taken whatever its code, and both tags are passed together, so an integer
        // value is not mistaken for the next code: 1070 71, 1070 1 gives {71, 1}.
        out.push_back({static_cast<int>(x[i].num.i), x[i + 1]});
        i += 2;
    }
    return out;
}

// Rebuilds the whole list on each call; use dim_overrides() to read several variables. The first
// of repeated codes wins.
std::optional<Tag> dim_override(const Entity& e, std::string_view name) {
    const int code = dimvar_code(name);
    if (!code) return std::nullopt;
    for (const auto& o : dim_overrides(e))
        if (o.code == code) return o.value;
    return std::nullopt;
}

// Returns the first matching tag, or null for an unknown name or an absent variable. An entry with
// a single 70 therefore has no dimtfillclr. The pointer refers to the entry's own tags.
const Tag* DimStyle::get(std::string_view var) const {
    const int code = dimvar_code(var);
    if (!code) return nullptr;
    // 70 is the entry's standard flags; dimtfillclr shares the code and is
    // the second 70 when the entry has one.
    bool skip = code == 70;
    for (const Tag& t : body()) {
        if (t.code != code) continue;
        if (skip) {
            skip = false;
            continue;
        }
        return &t;
    }
    return nullptr;
}

// Empty means the variable is not in this entry; no default value is filled in.
std::optional<double> DimStyle::real(std::string_view var) const {
    const Tag* t = get(var);
    if (!t) return std::nullopt;
    return t->as_double();
}

}  // namespace vm::dxf
