// A PDF sheet of a large drawing (fileio/qt/pdf_export.h): the 320 000-entity
// mix of the DXF benchmarks (128 000 lines, 96 000 arcs, 96 000 polylines of
// 6 vertices with some arcs, on four layers, 10 × 10 m), built once in
// memory, then written as one A0 sheet at 1:20 (planning, painting through
// Qt's PDF writer, compression, the safe save into the temp folder); see
// docs/PERFORMANCE.md, "Sheet output".
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench_app.h"
#include "core/document.h"
#include "fileio/qt/pdf_export.h"

namespace {

vm::Document& drawing() {
    static const std::unique_ptr<vm::Document> doc = [] {
        auto d = std::make_unique<vm::Document>();
        const char* layers[] = {"KONTUR", "OTWORY", "OSIE", "POMOCNICZA"};
        for (int i = 0; i < 4; ++i) d->layers.put(vm::Layer{layers[i], i + 1, true, "Continuous"});
        std::mt19937_64 rnd(320000);
        std::uniform_real_distribution<double> pos(-5000, 5000), off(-200, 200), rad(1, 300), ang(0, 360);
        for (int i = 0; i < 320000; ++i) {
            const double x = pos(rnd), y = pos(rnd);
            const int kind = i % 10;
            vm::EntityPtr e;
            if (kind < 4) {
                e = vm::make<vm::Line>(vm::Pt{x, y}, vm::Pt{x + off(rnd), y + off(rnd)});
            } else if (kind < 7) {
                e = vm::make<vm::Arc>(vm::Pt{x, y}, rad(rnd), ang(rnd), ang(rnd));
            } else {
                std::vector<vm::Vertex> v;
                for (int k = 0; k < 6; ++k) v.push_back({x + off(rnd), y + off(rnd), k % 3 == 1 ? 0.5 : 0.0});
                e = vm::make<vm::Polyline>(std::move(v), i % 2 == 0);
            }
            e->layer = layers[i % 4];
            d->add(e);
        }
        return d;
    }();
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
