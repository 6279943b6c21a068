// The files the program writes read back by independent tools: python3-ezdxf
// for DXF, the PNG's own chunks, Python's XML parser for SVG
// (scripts/check_files.py, run by the Debian interpreter), one JSON object
// per file in the order given; and short Python programs of a test's own
// (test drawings made with python3-ezdxf).
//
//   const auto facts = test::check_files("dxf", {a, b});   // facts[0]["acadver"] == "AC1009"
//   test::python("import ezdxf\nd = ezdxf.new('R2010')\n...", {out_path});
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/paths.h"
#include "support/process.h"

namespace vm::test {

inline std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::vector<nlohmann::json> check_files(const std::string& kind, const std::vector<std::string>& paths) {
    std::string cmd = "/usr/bin/python3 " + shell_quoted(source_dir() + "/scripts/check_files.py") + " " + kind;
    for (const std::string& p : paths) cmd += " " + shell_quoted(p);
    const Ran r = run(cmd + " 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<nlohmann::json> out;
    std::size_t at = 0;
    while (at < r.out.size()) {
        const std::size_t nl = std::min(r.out.find('\n', at), r.out.size());
        const std::string line = r.out.substr(at, nl - at);
        at = nl + 1;
        if (!line.empty() && line.front() == '{') out.push_back(nlohmann::json::parse(line));
    }
    EXPECT_EQ(out.size(), paths.size()) << r.out;
    out.resize(paths.size());
    return out;
}

// A Python program run with the arguments given (sys.argv[1:]); its output.
inline std::string python(const std::string& program, const std::vector<std::string>& args = {}) {
    const std::filesystem::path dir = std::filesystem::path(binary_dir()) / "test_python";
    std::filesystem::create_directories(dir);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path file =
        dir / (std::string(info ? info->test_suite_name() : "x") + "_" + (info ? info->name() : "x") + ".py");
    std::ofstream(file) << program;
    std::string cmd = "/usr/bin/python3 " + shell_quoted(file.string());
    for (const std::string& a : args) cmd += " " + shell_quoted(a);
    const Ran r = run(cmd + " 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    return r.out;
}

}  // namespace vm::test
