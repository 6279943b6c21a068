// Reading DXF into the document layer: a 320 000-entity R2000 drawing
// (lines, arcs, lightweight polylines) as text and as its binary twin.
// The input is made by scripts/dxf/make_bench_input.py into
// $VM_DXF_BENCH_DIR (default build/bench_data); see docs/PERFORMANCE.md.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_input.h"
#include "fileio/dxf/reader.h"

namespace {

void read_dxf(benchmark::State& state, const char* name) {
    const std::string path = bench_file(name);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        skip_missing(state, path);
        return;
    }
    std::size_t entities = 0;
    for (auto _ : state) {
        auto doc = vm::dxf::read_file(path);
        entities = doc.entities.size();
        benchmark::DoNotOptimize(doc.entities.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entities));
}

void BM_dxf_read_r2000_text(benchmark::State& state) { read_dxf(state, "bench_r2000.dxf"); }
BENCHMARK(BM_dxf_read_r2000_text)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_dxf_read_r2000_binary(benchmark::State& state) { read_dxf(state, "bench_r2000_bin.dxf"); }
BENCHMARK(BM_dxf_read_r2000_binary)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
