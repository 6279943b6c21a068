// Runs `vmprobe canvas` on a drawing and a script, as the canvas tests do:
// the drawing (clipboard JSON text, "" for an empty drawing) and the script
// are written into a folder of the build tree named after the test, and the
// records come back parsed, the opening (step 0) first.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/paths.h"
#include "support/process.h"

namespace vm::test {

inline std::filesystem::path canvas_scratch(const std::string& folder) {
    const std::filesystem::path d = std::filesystem::path(binary_dir()) / folder;
    std::filesystem::create_directories(d);
    return d;
}

inline std::vector<nlohmann::json> canvas_drive(const std::string& folder, const std::string& drawing,
                                                const std::string& script, const std::string& opts = "") {
    const std::filesystem::path dir = canvas_scratch(folder);
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string in = "none";
    if (!drawing.empty()) {
        in = (dir / (name + ".json")).string();
        std::ofstream(in) << drawing;
    }
    const std::string sc = (dir / (name + ".txt")).string();
    std::ofstream(sc) << script;
    const Ran r = run(probe() + " canvas " + in + " " + sc + " " + opts + " 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<nlohmann::json> out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        out.push_back(nlohmann::json::parse(line, nullptr, false));
        EXPECT_FALSE(out.back().is_discarded()) << line;
    }
    return out;
}

}  // namespace vm::test
