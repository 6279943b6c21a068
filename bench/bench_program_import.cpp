// Opening plotter and machine programs: a generated HPGL file, G-code
// program and LCC program, each of about 200 000 moves (parts of a sheet:
// rectangles with round corners, holes as full circles, lead-ins and travel
// between them), through hpgl::import_hpgl, gcode::import_gcode and
// lcc::import_lcc. The files are written once into the temp folder; see
// docs/PERFORMANCE.md.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/geom/num.h"
#include "fileio/readers/gcode/gcode_reader.h"
#include "fileio/readers/hpgl/hpgl_reader.h"
#include "fileio/readers/lcc/lcc_reader.h"

namespace {

constexpr int kParts = 20'000;  // about ten moves each

std::string n(double v) { return vm::num::fixed_trim(v, 3); }
std::string i(long long v) { return vm::num::int_text(v); }

// Part k's place on the sheet (mm).
double px(int k) { return 10.0 + (k % 100) * 40.0; }
double py(int k) { return 10.0 + (k / 100) * 40.0; }

std::string make_hpgl() {
    std::string s = "IN;SP1;";
    auto u = [](double mm) { return i(static_cast<long long>(mm * 40)); };
    for (int k = 0; k < kParts; ++k) {
        const double x = px(k), y = py(k);
        s += "PU" + u(x) + "," + u(y) + ";PD" + u(x + 30) + "," + u(y) + "," + u(x + 30) + "," + u(y + 20) + ";";
        s += "AA" + u(x + 27) + "," + u(y + 20) + ",90;PD" + u(x) + "," + u(y + 23) + "," + u(x) + "," + u(y) + ";";
        s += "PU" + u(x + 10) + "," + u(y + 10) + ";CI" + u(2.5 + (k % 5) * 0.5) + ";";
        s += "PU" + u(x + 20) + "," + u(y + 8) + ";PD" + u(x + 24) + "," + u(y + 8) + "," + u(x + 24) + "," +
             u(y + 12) + "," + u(x + 20) + "," + u(y + 12) + "," + u(x + 20) + "," + u(y + 8) + ";\n";
    }
    return s + "PU;SP0;IN;\n";
}

std::string make_gcode() {
    std::string s = "%\n(Detale)\nG90 G21\n";
    for (int k = 0; k < kParts; ++k) {
        const double x = px(k), y = py(k);
        s += "G0 X" + n(x - 2) + " Y" + n(y) + "\nM3\nG1 X" + n(x) + "\nG1 X" + n(x + 30) + " F2000\nG1 Y" + n(y + 20) +
             "\nG3 X" + n(x + 27) + " Y" + n(y + 23) + " I-3 J0\nG1 X" + n(x) + "\nG1 Y" + n(y) + "\nM5\n";
        s += "G0 X" + n(x + 7.5) + " Y" + n(y + 10) + "\nM3\nG2 X" + n(x + 7.5) + " Y" + n(y + 10) + " I2.5 J0\nM5\n";
    }
    return s + "M30\n%\n";
}

std::string make_lcc() {
    std::string s = "%\nN10 (naglowek)\n";
    long long block = 1000;
    auto line = [&](const std::string& t) {
        s += "N" + i(block) + t + "\n";
        block += 10;
    };
    for (int k = 0; k < kParts; ++k) {
        const double x = px(k), y = py(k);
        line("G0X" + n(x - 2) + "Y" + n(y));
        line("G1X" + n(x) + "M04");
        line("G1X" + n(x + 30));
        line("G1Y" + n(y + 20));
        line("G3X" + n(x + 27) + "Y" + n(y + 23) + "I" + n(x + 27) + "J" + n(y + 20));
        line("G1X" + n(x));
        line("G1Y" + n(y) + "M05");
        line("G0X" + n(x + 7.5) + "Y" + n(y + 10));
        line("G2X" + n(x + 7.5) + "Y" + n(y + 10) + "I" + n(x + 10) + "J" + n(y + 10) + "M04");
        line("M05");
    }
    line("G98");
    return s;
}

const std::string& written(const char* name, std::string (*make)()) {
    static std::string paths[3];
    static const char* names[3] = {};
    for (int k = 0; k < 3; ++k) {
        if (names[k] == name) return paths[k];
        if (!names[k]) {
            const auto p = std::filesystem::temp_directory_path() / name;
            std::ofstream(p, std::ios::binary) << make();
            names[k] = name;
            paths[k] = p.string();
            return paths[k];
        }
    }
    return paths[0];
}

template <class Import>
void run(benchmark::State& state, const std::string& path, Import import) {
    std::size_t entities = 0;
    for (auto _ : state) {
        const auto r = import(path);
        entities = r.doc->entities.size();
        benchmark::DoNotOptimize(entities);
    }
    state.counters["entities"] = static_cast<double>(entities);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
}

void BM_hpgl_import_20k_parts(benchmark::State& state) {
    run(state, written("vm_bench_parts.plt", make_hpgl), vm::hpgl::import_hpgl);
}
BENCHMARK(BM_hpgl_import_20k_parts)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_gcode_import_20k_parts(benchmark::State& state) {
    run(state, written("vm_bench_parts.nc", make_gcode), vm::gcode::import_gcode);
}
BENCHMARK(BM_gcode_import_20k_parts)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_lcc_import_20k_parts(benchmark::State& state) {
    run(state, written("vm_bench_parts.lcc", make_lcc), vm::lcc::import_lcc);
}
BENCHMARK(BM_lcc_import_20k_parts)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
