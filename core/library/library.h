// The parts library: ready-made parts dropped into a drawing, either built
// by a parametric family from typed dimensions or read from the user's DXF
// folder (fileio/library_dxf.h). Every part is built in millimetres, y up,
// with its insertion point at (0, 0).
//
// A family is a record (`LibItem`) of its inputs (`Param`, in form order)
// and a builder from a complete values map to new entities; `build` fills
// the map with the defaults first, `validate` answers the Polish reason why
// values make no sound part. The families themselves are families.h.
//
//   const LibItem& flat = *BUILTIN_BY_KEY().at("flat_bar");
//   Values v{{"n", 2LL}, {"L", 300.0}};
//   if (auto msg = validate(flat, v)) show(*msg);
//   Part p = build(flat, v);          // outline, then two holes
//   rebase(p, INSERT_CENTER);         // centre of the box at (0, 0)
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/geom/types.h"
#include "core/model/entities.h"

namespace vm::library {

// One value of a form: decimal, whole number or the chosen text.
using Value = std::variant<double, long long, std::string>;
using Values = std::map<std::string, Value, std::less<>>;

// A part: entities without a document (parametric parts: id -1).
using Part = std::vector<EntityPtr>;

struct Param {
    std::string key;
    std::string label;
    Value def;        // a number, or a text for a choice
    char kind = 'f';  // 'f' decimal, 'i' whole number, 'c' choice
    std::vector<std::string> choices;
    double minv = 0.0;  // the lowest value the form accepts
    std::string tip;
};

struct LibItem {
    std::string key;
    std::string category;
    std::string name;
    std::vector<Param> params;
    std::function<Part(const Values&)> build;
    std::string base = "środek";
    std::string tip;

    Values defaults() const;
};

// Reading a value as a number (a whole number counts) or a text; a missing
// key or another alternative reads as 0 or "".
double number_of(const Values& v, std::string_view key);
std::string text_of(const Values& v, std::string_view key);

// Insertion modes.
inline constexpr std::string_view INSERT_DEFAULT = "domyślny";
inline constexpr std::string_view INSERT_CENTER = "środek";
inline constexpr std::string_view INSERT_LOWER_LEFT = "lewy dolny";

// The defaults overlaid with `values` (missing keys keep their default),
// handed to the family's builder; new entities on every call.
Part build(const LibItem& item, const Values& values = {});

// The Polish reason why the values make no sound part, or nothing.
std::optional<std::string> validate(const LibItem& item, const Values& values);

// The union of the entities' boxes; nothing for an empty list.
std::optional<Box> bbox_of(const Part& entities);

// Moves the entities so that the point of `mode` lies at (0, 0); any mode
// but "środek" and "lewy dolny", and an empty list, change nothing.
Part& rebase(Part& entities, std::string_view mode);

}  // namespace vm::library
