// Running the window and dialog drivers (`vmprobe window`, `vmprobe dialog`)
// from the tests: the script written into the build folder, the records of
// standard output parsed one per line, the error output kept apart.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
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

namespace ui_probe_files {

// A run's files in the build folder, named after the running test: the
// script (written here), what it printed and its error output.
struct Files {
    std::filesystem::path script, out, err;
};

inline Files for_this_test(const std::string& script) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(binary_dir()) / "test_ui_probe";
    fs::create_directories(dir);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    Files f{dir / (name + ".txt"), dir / (name + ".out"), dir / (name + ".err")};
    std::ofstream(f.script) << script;
    return f;
}

// The records of `printed` (one JSON object a line) and the error output.
inline void take(UiRun& r, const std::string& printed, const std::filesystem::path& err) {
    std::istringstream lines(printed);
    std::string line;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << line;
        r.records.push_back(std::move(j));
        r.lines.push_back(line);
    }
    std::ifstream e(err);
    r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
}

}  // namespace ui_probe_files

// The step records among `printed` lines that carry other output too (a run
// with its error output joined, as under an address-space limit): every
// line that is a JSON object with a `step`, in order.
inline std::vector<nlohmann::json> step_records(const std::string& printed) {
    std::vector<nlohmann::json> recs;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        nlohmann::json rec = nlohmann::json::parse(line, nullptr, false);
        if (!rec.is_discarded() && rec.is_object() && rec.contains("step")) recs.push_back(std::move(rec));
    }
    return recs;
}

// `vmprobe <command> <before> SCRIPT <after>`; the files are named after the test.
inline UiRun ui_probe(const std::string& command, const std::string& before, const std::string& script,
                      const std::string& after = "", const std::string& env = "") {
    const ui_probe_files::Files f = ui_probe_files::for_this_test(script);
    const Ran r = run(env + " " + probe() + " " + command + " " + before + " " + f.script.string() + " " + after +
                      " 2>" + f.err.string());
    UiRun out;
    out.code = r.code;
    ui_probe_files::take(out, r.out, f.err);
    return out;
}

// `ui_probe` for a script that waits for the test: the driver runs in the
// background while the test looks at `ready` (given what the driver printed
// so far) every 50 ms; once it holds, the test creates `gate`, which a
// `hold GATE` step of the script (or the program's read latch,
// VM_TEST_READ_GATE) waits for, and the run goes on to its end. A state that
// does not come within a minute fails the test and ends the run.
inline UiRun ui_probe_held(const std::string& command, const std::string& before, const std::string& script,
                           const std::string& after, const std::string& env, const std::filesystem::path& gate,
                           const std::function<bool(const std::string& printed)>& ready) {
    const ui_probe_files::Files f = ui_probe_files::for_this_test(script);
    const std::filesystem::path& out = f.out;
    // What an earlier run of the test printed is no state of this one.
    std::filesystem::remove(out);
    const auto printed = [&out] {
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    UiRun r;
    {
        Child c({"/bin/sh", "-c",
                 "exec env " + env + " " + probe() + " " + command + " " + before + " " + f.script.string() + " " +
                     after + " >" + out.string() + " 2>" + f.err.string()});
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        bool opened = false;
        while (!opened && c.running()) {
            if (ready(printed())) {
                std::ofstream(gate).flush();
                opened = true;
            } else if (std::chrono::steady_clock::now() > end) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        EXPECT_TRUE(opened) << "the state the run waited for never came:\n" << printed();
        if (opened) r.code = c.wait();  // else the child is ended with the test's failure
    }
    ui_probe_files::take(r, printed(), f.err);
    return r;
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
