// The tests that run the main window (`vmprobe window`) under an
// address-space limit (support/address_limit.h): the run itself, and their
// huge drawing, 1364 × 1210 circles 10 mm apart in plotter units (40 to the
// millimetre), 35 MB of HPGL, 1.3 GB once open, made once per build folder.
//
//   const LimitedRun r = window_under_limit(2LL << 20, huge_circles_plt(), "action a_all\n");
//   ASSERT_EQ(r.code, 0) << r.out.substr(0, 3000);
//   for (const json& rec : r.records) ...
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/address_limit.h"
#include "support/data_folder.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/ui_probe.h"

namespace vm::test {

inline constexpr long long HUGE_CIRCLES = 1364LL * 1210;

// The drawing's file, made when missing.
inline std::filesystem::path huge_circles_plt() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(binary_dir()) / "test_ui_probe" / "huge_drawing";
    fs::create_directories(dir);
    const fs::path plt = dir / "kola.plt";
    if (fs::exists(plt)) return plt;
    const fs::path part = dir / "kola.plt.part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return plt;
    std::fputs("IN;SP1;", f);
    for (int row = 0; row < 1210; ++row)
        for (int col = 0; col < 1364; ++col)
            std::fprintf(f, "PU%d,%d;CI%d;", col * 400, row * 400, 100 + (row * 7 + col * 3) % 81);
    std::fclose(f);
    fs::rename(part, plt);  // whole or not there: another test may make it at the same time
    return plt;
}

struct LimitedRun {
    int code = -1;
    std::string out;  // standard output and error, joined
    std::vector<nlohmann::json> records;
};

// The window on `in` playing `script` with its address space limited to
// `kb` KiB, on at most eight processors (each one adds a thread with its
// stack and its share of the allocator's), its data folder's settings
// keeping the start-up update check off (its thread, started while the
// memory is taken, is not what such a test is about).
inline LimitedRun window_under_limit(long long kb, const std::filesystem::path& in, const std::string& script) {
    TempFolder tmp;
    const std::filesystem::path data = tmp.path() / "dane";
    std::filesystem::create_directories(data / "config" / "halvern");
    std::ofstream(data / "config" / "halvern" / "VELLOMAR.conf") << "[update]\nauto=false\n";
    const std::filesystem::path steps = tmp.path() / "skrypt.txt";
    std::ofstream(steps) << script;
    const FewerProcessors fewer(8);
    const Ran r = run(under_address_limit(
        kb, probe() + " window '" + in.string() + "' '" + steps.string() + "' --data '" + data.string() + "' 2>&1"));
    return {r.code, r.out, step_records(r.out)};
}

}  // namespace vm::test
