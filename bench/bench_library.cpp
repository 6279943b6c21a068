// The library page, built at every start: the page with its tree of the 21
// family pictures on an empty folder; the tree of a library folder of
// 2 000 DXF files in 40 subfolders (listed, none read); a family's preview.
//
//     build/bench/vmbench --benchmark_filter=BM_library
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <QTreeWidget>

#include "bench_app.h"
#include "gui/panels/library/library_panel.h"

namespace {

using namespace vm;
namespace fs = std::filesystem;

// A temporary folder removed at exit.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("vmbench_library_" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void BM_library_page_build(benchmark::State& state) {
    bench::ensure_app();
    Folder empty;
    for (auto _ : state) {
        panels::LibraryPanel page(empty.path / "biblioteka");
        benchmark::DoNotOptimize(page.tree()->topLevelItemCount());
    }
}
BENCHMARK(BM_library_page_build)->Unit(benchmark::kMillisecond);

void BM_library_folder_2000_files(benchmark::State& state) {
    bench::ensure_app();
    Folder lib;
    // Not drawings at all: listing them must not read them.
    for (int d = 0; d < 40; ++d) {
        const fs::path sub = lib.path / ("Kategoria " + std::to_string(d));
        fs::create_directories(sub);
        for (int f = 0; f < 50; ++f) std::ofstream(sub / ("czesc_" + std::to_string(f) + ".dxf")) << "x";
    }
    panels::LibraryPanel page(lib.path);
    for (auto _ : state) page.refresh();
    state.counters["cached"] = static_cast<double>(page.cache().size());
}
BENCHMARK(BM_library_folder_2000_files)->Unit(benchmark::kMillisecond);

void BM_library_family_preview(benchmark::State& state) {
    bench::ensure_app();
    Folder empty;
    panels::LibraryPanel page(empty.path);
    page.resize(330, 800);
    page.select_data({"b", "flange"});
    for (auto _ : state) page.update_preview();
}
BENCHMARK(BM_library_family_preview)->Unit(benchmark::kMillisecond);

}  // namespace
