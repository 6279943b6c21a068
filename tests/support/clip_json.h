// Drawings for probe tests written as the program's clipboard JSON: small
// builders of its entities and the file around them.
#pragma once

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/paths.h"

namespace vm::test::clip {

using nlohmann::json;

inline json pt(double x, double y) { return {{"__t", {x, y}}}; }

inline json line(double x1, double y1, double x2, double y2) {
    return {{"cls", "Line"}, {"st", {{"p1", pt(x1, y1)}, {"p2", pt(x2, y2)}}}};
}

inline json circle(double x, double y, double r) {
    return {{"cls", "Circle"}, {"st", {{"center", pt(x, y)}, {"radius", r}}}};
}

// The four lines of an axis-aligned rectangle, appended to `ents`.
inline void rect(json& ents, double x0, double y0, double x1, double y1) {
    for (const json& l : {line(x0, y0, x1, y0), line(x1, y0, x1, y1), line(x1, y1, x0, y1), line(x0, y1, x0, y0)})
        ents.push_back(l);
}

// A polyline of (x, y, bulge) vertices.
inline json poly(const std::vector<std::array<double, 3>>& v, bool closed) {
    json vs = json::array();
    for (const auto& [x, y, b] : v) vs.push_back({x, y, b});
    return {{"cls", "Polyline"}, {"st", {{"vertices", vs}, {"closed", closed}}}};
}

// Writes the entities as a clipboard file in the build folder; its path.
inline std::string write(const std::string& name, const json& ents) {
    const std::string path = binary_dir() + "/" + name;
    std::ofstream(path) << json({{"format", "Vellomar-clip"}, {"version", 1}, {"base", {0, 0}}, {"ents", ents}}).dump();
    return path;
}

}  // namespace vm::test::clip
