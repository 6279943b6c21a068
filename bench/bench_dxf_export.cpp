// Saving a drawing as DXF (fileio/dxf_writer.h): a 320 000-entity drawing
// like the reading benchmark's (128 000 lines, 96 000 arcs, 96 000 closed
// or open polylines of 6 vertices with some arcs, on four layers), built
// once in memory, then exported; see docs/PERFORMANCE.md.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_mixed.h"
#include "core/model/document.h"
#include "fileio/dxf/writer.h"
#include "fileio/dxf_writer.h"

namespace {

// The static local is built on the first call and kept until the process ends, so all three
// benchmarks export the same drawing. Callers fetch it before their timed loop, which keeps the
// building out of the figures, and the const reference stops one benchmark from changing the input
// of the next.
const vm::Document& drawing() {
    static const std::unique_ptr<vm::Document> doc = vm::bench::mixed_drawing(0, 0.25);
    return *doc;
}

std::string out_file() {
    const std::string dir = std::filesystem::temp_directory_path().string();
    return dir + "/vm_bench_dxf_export.dxf";
}

// With to_file the timed pass covers the export to disk and the size query. Without it the pass
// builds the DXF document and serialises it to a string, so no disk is involved.
void export_dxf(benchmark::State& state, std::string_view version, bool to_file) {
    const vm::Document& doc = drawing();
    const std::string out = out_file();
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (to_file) {
            vm::dxf_writer::export_dxf(doc, out, version);
            bytes = std::filesystem::file_size(out);
        } else {
            const vm::dxf_writer::Built b = vm::dxf_writer::build_dxf(doc, version);
            const std::string data = b.dxf->to_bytes();
            bytes = data.size();
            benchmark::DoNotOptimize(data.data());
        }
    }
    // Removed only after the loop, so the deletion is not timed. Each pass writes to the same
    // path.
    if (to_file) std::filesystem::remove(out);
    // bytes holds the size of the last pass alone, so the total is that size times the number of
    // passes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * doc.entities.size()));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_dxf_export_r2010_memory(benchmark::State& state) { export_dxf(state, "R2010", false); }
BENCHMARK(BM_dxf_export_r2010_memory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_dxf_export_r2010_file(benchmark::State& state) { export_dxf(state, "R2010", true); }
BENCHMARK(BM_dxf_export_r2010_file)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_dxf_export_r12_memory(benchmark::State& state) { export_dxf(state, "R12", false); }
BENCHMARK(BM_dxf_export_r12_memory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
