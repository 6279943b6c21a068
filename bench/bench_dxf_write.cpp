// Writing DXF with the document layer: the 320 000-entity drawing of the
// reading benchmark (scripts/dxf/make_bench_input.py into
// $VM_DXF_BENCH_DIR, default build/bench_data), read once, then written
// again as R2010 through the writer's builder; see docs/PERFORMANCE.md.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_input.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf/writer.h"

namespace {

// Reads the input once, on the first call, and keeps the result for the whole process, so the
// three benchmarks share one parsed drawing. Returns null when the file is not there, and that
// answer is kept as well: later calls do not look again. The static owns the document, so callers
// must not delete it.
const vm::dxf::Document* source() {
    static std::unique_ptr<vm::dxf::Document> doc = [] {
        std::unique_ptr<vm::dxf::Document> d;
        const std::string path = bench_file("bench_r2000.dxf");
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) d = std::make_unique<vm::dxf::Document>(vm::dxf::read_file(path));
        return d;
    }();
    return doc.get();
}

// The whole drawing into a new document: layers, then every entity with
// its layer and colour.
std::unique_ptr<vm::dxf::NewDocument> build(const vm::dxf::Document& src, std::string_view version) {
    namespace dxf = vm::dxf;
    auto d = std::make_unique<dxf::NewDocument>(version);
    for (const auto& l : src.layers) d->layer(l.name).color = l.color;
    auto& msp = d->modelspace();
    for (const auto& e : src.modelspace()) {
        dxf::Attribs at;
        at.layer = e.layer;
        at.color = e.color;
        // as() gives null when the entity holds another kind of data, so the chain takes the first
        // type that fits. Entities with none of these three types are left out of the new
        // document.
        if (const auto* line = e.as<dxf::LineData>()) msp.add_line(*line, at);
        else if (const auto* arc = e.as<dxf::CircleData>()) {
            // Arcs and circles share CircleData, so the data type alone cannot tell them apart.
            // Without the check on kind, an arc would be written as a full circle.
            if (e.kind == dxf::EntityType::Arc) msp.add_arc(*arc, at);
            else msp.add_circle(*arc, at);
        } else if (const auto* poly = e.as<dxf::LwPolylineData>()) msp.add_lwpolyline(*poly, at);
    }
    return d;
}

// The source is fetched before the loop, so reading it is not timed. Each pass builds a new
// document from it and then writes that document, so the figures cover both steps, to disk or to a
// string in memory.
void write_dxf(benchmark::State& state, std::string_view version, bool to_file) {
    const auto* src = source();
    if (!src) {
        skip_missing(state, bench_file("bench_r2000.dxf"));
        return;
    }
    const std::string out = bench_dir() + "/bench_write_out.dxf";
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto d = build(*src, version);
        if (to_file) {
            d->save_file(out);
            bytes = std::filesystem::file_size(out);
        } else {
            const std::string data = d->to_bytes();
            bytes = data.size();
            benchmark::DoNotOptimize(data.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    // Counts the entities of the source document, not those build() passed on to the new one.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * src->entities.size()));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_dxf_write_r2010_memory(benchmark::State& state) { write_dxf(state, "R2010", false); }
BENCHMARK(BM_dxf_write_r2010_memory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_dxf_write_r2010_file(benchmark::State& state) { write_dxf(state, "R2010", true); }
// Rates are taken from wall-clock time, so time spent waiting for the disk counts too, which CPU
// time would leave out.
BENCHMARK(BM_dxf_write_r2010_file)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_dxf_write_r12_memory(benchmark::State& state) { write_dxf(state, "R12", false); }
BENCHMARK(BM_dxf_write_r12_memory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
