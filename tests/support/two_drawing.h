// The small drawing the window-driver tests open: a line (0,0)-(100,0) and
// a circle at (50,50) r 20, ids 1 and 2, as clipboard JSON.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "support/paths.h"

namespace vm::test {

inline constexpr const char* TWO_JSON =
    R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)"
    R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[100.0,0.0]}}},)"
    R"({"cls":"Circle","id":2,"st":{"center":{"__t":[50.0,50.0]},"radius":20.0}}]})";

// The drawing written into the build folder under `name`; its path.
inline std::string two_drawing(const std::string& name = "two.json") {
    const std::filesystem::path p = std::filesystem::path(binary_dir()) / "test_ui_probe" / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << TWO_JSON;
    return p.string();
}

}  // namespace vm::test
