// Where the DXF benchmarks find their input: the drawings that
// scripts/dxf/make_bench_input.py writes into $VM_DXF_BENCH_DIR (default
// build/bench_data); see docs/PERFORMANCE.md.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>

inline std::string bench_dir() {
    const char* dir = std::getenv("VM_DXF_BENCH_DIR");
    return std::string(dir && *dir ? dir : "build/bench_data");
}

inline std::string bench_file(std::string_view name) { return bench_dir() + "/" + std::string(name); }

// Marks the benchmark as skipped for want of its input file.
inline void skip_missing(benchmark::State& state, const std::string& path) {
    state.SkipWithError(("missing " + path + ": run scripts/dxf/make_bench_input.py first").c_str());
}
