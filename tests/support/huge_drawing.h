// The huge drawing of the tests that run the window under an address-space
// limit (support/address_limit.h): 1364 × 1210 circles 10 mm apart in
// plotter units (40 to the millimetre), 35 MB of HPGL, 1.3 GB once open.
// Made once per build folder; and a data folder whose settings keep the
// start-up update check off, since its thread, started while the memory is
// taken, is not what such a test is about.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/data_folder.h"
#include "support/paths.h"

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

// The data folder's settings with the update check off.
inline void without_update_check(const TempFolder& data) {
    std::filesystem::create_directories(data.path() / "config" / "halvern");
    std::ofstream(data.path() / "config" / "halvern" / "VELLOMAR.conf") << "[update]\nauto=false\n";
}

}  // namespace vm::test
