// Running `vmprobe edit` from the tests: drawings of clipboard rows written
// into the build folder, edits whose undone drawing must equal the input, and
// the refusal an edit leaves with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/probe_json.h"

namespace vm::test {

inline std::string edit_folder() {
    const std::string d = binary_dir() + "/edit_probe";
    std::filesystem::create_directories(d);
    return d;
}

// A drawing of clipboard rows (entity ids 1, 2, ... in this order).
inline std::string edit_drawing(const std::string& name, const std::string& rows) {
    const std::string path = edit_folder() + "/" + name + ".json";
    std::ofstream(path) << R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)" << rows << "]}";
    return path;
}

inline std::string line_row(double x1, double y1, double x2, double y2) {
    std::ostringstream s;
    s << R"({"cls":"Line","st":{"p1":{"__t":[)" << x1 << "," << y1 << R"(]},"p2":{"__t":[)" << x2 << "," << y2
      << "]}}}";
    return s.str();
}

inline std::string slurp(const std::string& path) {
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs an edit whose undone drawing must equal the input.
inline nlohmann::json edit_undone(const std::string& op, const std::string& in, const std::string& out,
                                  const std::string& args) {
    const std::string undo = out + ".undo.json";
    nlohmann::json j = probe_json("edit " + op + " " + in + " " + out + " " + args + " --undo " + undo);
    EXPECT_TRUE(j.value("undo_equal", false)) << op << " " << args;
    const std::string ref = out + ".ref.json";
    EXPECT_EQ(run(probe() + " convert " + in + " " + ref + " >/dev/null").code, 0);
    EXPECT_EQ(slurp(undo), slurp(ref)) << op << " " << args;
    return j;
}

// The message of an edit the library refuses (exit code 2).
inline std::string edit_error(const std::string& args) {
    const Ran r = run(probe() + " edit " + args + " 2>&1 >/dev/null");
    EXPECT_EQ(r.code, 2) << args;
    return r.out;
}

}  // namespace vm::test
