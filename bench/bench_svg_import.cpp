// Opening an SVG file as a drawing: a generated 20 MB drawing (paths with
// lines, cubic and quadratic curves and arcs, rectangles with and without
// round corners, circles, ellipses, polygons, texts, groups with transforms,
// `use` copies, a style sheet) through svg::import_svg, and its two halves:
// the XML tree alone and the conversion of a tree already read. The file is
// written once into the temp folder; see docs/PERFORMANCE.md.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/geom/num.h"
#include "fileio/qt/svg/svg_reader.h"
#include "fileio/readers/import_common.h"

namespace {

// 20 MiB, 20,971,520 bytes. The generator tests it before each group, so the file ends past it by
// at most one group and the closing tag.
constexpr std::size_t kTargetBytes = 20u << 20;

std::string n(double v) { return vm::num::shortest(v); }

// Deterministic content: the same file on every run.
std::string make_svg() {
    // The class on each group gives red strokes that its shapes inherit. The cross inside `hole`
    // has its own class, so a `use` copy yields a red circle and a blue cross.
    std::string s = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="2000mm" height="2000mm" viewBox="0 0 2000 2000">
<style>.cut{stroke:#ff0000;fill:none} .mark{stroke:#0000ff}</style>
<defs><g id="hole"><circle r="2.5"/><path d="M-4 0 h8 M0 -4 v8" class="mark"/></g></defs>
)";
    std::uint32_t seed = 12345;
    // The multiplication wraps modulo 2^32 and the top 24 bits become a fraction below 1: a seed
    // of 0x80000000 gives 0.5, so rnd(0, 1900) would return 950. Every call advances the one
    // shared seed, so adding or removing a call changes all the geometry after it and earlier
    // timings no longer compare.
    auto rnd = [&seed](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (seed >> 8) / double(1u << 24);
    };
    int part = 0;
    while (s.size() < kTargetBytes) {
        const double x = rnd(0, 1900), y = rnd(0, 1900);
        // `part` goes up here, after the id has taken it: the first group is p0 and its text below
        // reads "Detal 1".
        s += "<g transform=\"translate(" + n(x) + "," + n(y) + ") rotate(" + n(rnd(0, 360)) + ")\" class=\"cut\" id=\"p" +
             vm::num::int_text(part++) + "\">\n";
        // The last arc spans (-5, -10), about 11.2 long. With both radii near 5 it cannot reach,
        // and SVG then scales the radii up, so that case is covered too.
        s += "<path d=\"M0 0 L" + n(rnd(20, 60)) + " 0 C" + n(rnd(60, 80)) + " 10 " + n(rnd(60, 80)) + " 30 60 40 Q" +
             n(rnd(30, 50)) + " 60 20 40 A20 20 0 0 1 0 20 a" + n(rnd(5, 9)) + " " + n(rnd(5, 9)) + " 15 0 0 -5 -10 Z\"/>\n";
        s += "<rect x=\"5\" y=\"5\" width=\"" + n(rnd(5, 20)) + "\" height=\"8\" rx=\"2\"/>\n";
        // The stroke attribute on the element itself wins over the red inherited from the group.
        s += "<rect x=\"30\" y=\"5\" width=\"10\" height=\"" + n(rnd(5, 20)) + "\" stroke=\"#00aa00\"/>\n";
        s += "<circle cx=\"" + n(rnd(10, 50)) + "\" cy=\"25\" r=\"" + n(rnd(1, 4)) + "\"/>\n";
        s += "<ellipse cx=\"40\" cy=\"30\" rx=\"" + n(rnd(3, 6)) + "\" ry=\"2\"/>\n";
        s += "<polygon points=\"0,50 10,55 20,50 15,60 5,60\" style=\"stroke:rgb(10,20,30)\"/>\n";
        s += "<use xlink:href=\"#hole\" x=\"" + n(rnd(10, 50)) + "\" y=\"15\"/>\n";
        s += "<text x=\"2\" y=\"70\" font-size=\"5\" font-family=\"Arial\">Detal " + vm::num::int_text(part) + "</text>\n";
        s += "</g>\n";
    }
    s += "</svg>\n";
    return s;
}

const std::string& bench_svg() {
    static const std::string path = [] {
        const auto p = std::filesystem::temp_directory_path() / "vm_bench_20mb.svg";
        // The stream is a temporary, closed at the end of this statement, so the data is written
        // out before anyone gets the path.
        std::ofstream(p, std::ios::binary) << make_svg();
        return p.string();
    }();
    return path;
}

void BM_svg_import_20mb(benchmark::State& state) {
    // Fetched before the loop, so generating the file is never timed.
    const std::string& path = bench_svg();
    std::size_t entities = 0;
    for (auto _ : state) {
        auto r = vm::svg::import_svg(path);
        entities = r.doc->entities.size();
        benchmark::DoNotOptimize(r.doc.get());
        state.PauseTiming();
        // Freed while the clock is stopped; otherwise the end of the scope would destroy the
        // document within the measured time.
        r.doc.reset();
        state.ResumeTiming();
    }
    state.counters["entities"] = static_cast<double>(entities);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_svg_import_20mb)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_svg_xml_tree_20mb(benchmark::State& state) {
    const std::string bytes = vm::readers::read_file_bytes(bench_svg());
    for (auto _ : state) {
        // Unlike the documents of the other two benchmarks, the tree is destroyed at the end of
        // each round with the clock running.
        auto tree = vm::svg::parse_xml(bytes, "bench.svg");
        benchmark::DoNotOptimize(tree.root().children.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_svg_xml_tree_20mb)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_svg_convert_20mb(benchmark::State& state) {
    // Read and parsed once outside the loop; every round converts the same const tree.
    const vm::svg::SvgTree tree = vm::svg::parse_xml(vm::readers::read_file_bytes(bench_svg()), "bench.svg");
    for (auto _ : state) {
        auto r = vm::svg::import_svg_tree(tree.root(), "bench.svg");
        benchmark::DoNotOptimize(r.doc.get());
        state.PauseTiming();
        r.doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_svg_convert_20mb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
