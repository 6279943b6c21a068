// Running the window and dialog drivers (`vmprobe window`, `vmprobe dialog`)
// from the tests: the script written into the build folder, the records of
// standard output parsed one per line, the error output kept apart.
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

struct UiRun {
    int code = -1;
    std::vector<nlohmann::json> records;  // step 0 (the opening) first
    std::vector<std::string> lines;       // the records as printed
    std::string err;
};

// `vmprobe <command> <before> SCRIPT <after>`; the files are named after the test.
inline UiRun ui_probe(const std::string& command, const std::string& before, const std::string& script,
                      const std::string& after = "", const std::string& env = "") {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(binary_dir()) / "test_ui_probe";
    fs::create_directories(dir);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    const fs::path sc = dir / (name + ".txt");
    const fs::path err = dir / (name + ".err");
    std::ofstream(sc) << script;
    const Ran r = run(env + " " + probe() + " " + command + " " + before + " " + sc.string() + " " + after + " 2>" +
                      err.string());
    UiRun out;
    out.code = r.code;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << line;
        out.records.push_back(std::move(j));
        out.lines.push_back(line);
    }
    std::ifstream e(err);
    out.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    return out;
}

// The records of a run that must succeed.
inline std::vector<nlohmann::json> ui_records(const std::string& command, const std::string& before,
                                              const std::string& script, const std::string& after = "",
                                              const std::string& env = "") {
    UiRun r = ui_probe(command, before, script, after, env);
    EXPECT_EQ(r.code, 0) << r.err;
    return std::move(r.records);
}

}  // namespace vm::test
