// Opening a DXF file as a drawing: the 320 000-entity R2000 drawing of
// bench_dxf_read.cpp (text and binary) through import_dxf, read and
// document built; and the conversion alone from a DXF document read once.
// Input from scripts/dxf/make_bench_input.py in $VM_DXF_BENCH_DIR (default
// build/bench_data); see docs/PERFORMANCE.md.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_input.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf_reader.h"

namespace {

bool exists(benchmark::State& state, const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return true;
    skip_missing(state, path);
    return false;
}

void import_file(benchmark::State& state, const char* name) {
    const std::string path = bench_file(name);
    if (!exists(state, path)) return;
    std::size_t n = 0;
    for (auto _ : state) {
        auto r = vm::dxf_reader::import_dxf(path);
        n = r.doc->entities.size();
        benchmark::DoNotOptimize(r.doc.get());
        // The drawing is dropped outside the figure: a program keeps it open.
        state.PauseTiming();
        r.doc.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_dxf_import_r2000_text(benchmark::State& state) { import_file(state, "bench_r2000.dxf"); }
BENCHMARK(BM_dxf_import_r2000_text)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_dxf_import_r2000_binary(benchmark::State& state) { import_file(state, "bench_r2000_bin.dxf"); }
BENCHMARK(BM_dxf_import_r2000_binary)->Unit(benchmark::kMillisecond)->UseRealTime();

// A drawing with 5 % block references and some dimensions
// (bench/make_blocks_input.py): the kept records and the held conversions.
void BM_dxf_import_blocks_text(benchmark::State& state) { import_file(state, "bench_blocks.dxf"); }
BENCHMARK(BM_dxf_import_blocks_text)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_dxf_import_blocks_binary(benchmark::State& state) { import_file(state, "bench_blocks_bin.dxf"); }
BENCHMARK(BM_dxf_import_blocks_binary)->Unit(benchmark::kMillisecond)->UseRealTime();

// The document built from a DXF document already in memory.
void BM_dxf_import_convert_only(benchmark::State& state) {
    const std::string path = bench_file("bench_r2000_bin.dxf");
    if (!exists(state, path)) return;
    const vm::dxf::Document dxf = vm::dxf::read_file(path);
    std::size_t n = 0;
    for (auto _ : state) {
        auto r = vm::dxf_reader::import_document(dxf, path);
        n = r.doc->entities.size();
        benchmark::DoNotOptimize(r.doc.get());
        state.PauseTiming();
        r.doc.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_dxf_import_convert_only)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
