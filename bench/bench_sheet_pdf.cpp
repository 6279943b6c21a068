// A PDF sheet of a large drawing (fileio/qt/pdf_export.h): the 320 000-entity
// mix of the DXF benchmarks (128 000 lines, 96 000 arcs, 96 000 polylines of
// 6 vertices with some arcs, on four layers, 10 × 10 m), built once in
// memory, then written as one A0 sheet at 1:20 (planning, painting through
// Qt's PDF writer, compression, the safe save into the temp folder); see
// docs/PERFORMANCE.md, "Sheet output".
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_app.h"
#include "bench_mixed.h"
#include "core/model/document.h"
#include "fileio/qt/pdf_export.h"

namespace {

vm::Document& drawing() {
    static const std::unique_ptr<vm::Document> doc = vm::bench::mixed_drawing(1, 0.5);
    return *doc;
}

void BM_sheet_pdf_320k(benchmark::State& state) {
    vm::bench::ensure_app();
    vm::Document& doc = drawing();
    const std::string out = (std::filesystem::temp_directory_path() / "vm_bench_sheet_320k.pdf").string();
    vm::sheets::SheetSettings st;
    st.scale = 0.05;  // 1:20
    for (auto _ : state) vm::sheets::export_pdf(doc, out, st);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    std::filesystem::remove(out);
}
BENCHMARK(BM_sheet_pdf_320k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
