// Opening a virtual printer's PDF: 200 000 short strokes, each a path of its
// own (move, line, stroke) with its ends on a 0.04 mm grid, drawing holes
// (circles of 60 strokes) and slots (two half circles of 30 strokes joined
// by two long strokes), through pdf::import_pdf with its arc rebuilding.
// The file is written once into the temp folder; see docs/PERFORMANCE.md.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>

#include "core/geom/num.h"
#include "fileio/readers/pdf/pdf_import.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kPtPerMm = 72.0 / 25.4;
constexpr double kGrid = 0.04;

std::string n(double mm) { return vm::num::fixed(std::round(mm / kGrid) * kGrid * kPtPerMm, 3); }

struct Writer {
    std::string s;
    int strokes = 0;
    void stroke(double x0, double y0, double x1, double y1) {
        s += n(x0) + " " + n(y0) + " m " + n(x1) + " " + n(y1) + " l S\n";
        ++strokes;
    }
    void arc(double cx, double cy, double r, double a0, double sweep, int k) {
        for (int i = 0; i < k; ++i) {
            const double a = a0 + sweep * i / k, b = a0 + sweep * (i + 1) / k;
            stroke(cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(b), cy + r * std::sin(b));
        }
    }
};

std::string make_pdf(int strokes) {
    Writer w;
    w.s = "0.1 w\n";
    for (int part = 0; w.strokes < strokes; ++part) {
        const double x = 20 + (part % 60) * 30.0, y = 20 + (part / 60) * 30.0;
        if (part % 2 == 0) {
            w.arc(x, y, 5 + (part % 7) * 0.5, 0.1, 2 * kPi, 60);
        } else {
            w.stroke(x - 6, y - 3, x + 6, y - 3);
            w.arc(x + 6, y, 3, -kPi / 2, kPi, 30);
            w.stroke(x + 6, y + 3, x - 6, y + 3);
            w.arc(x - 6, y, 3, kPi / 2, kPi, 30);
        }
    }
    const std::string content = w.s;
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> at;
    auto obj = [&](const std::string& body) {
        at.push_back(pdf.size());
        pdf += vm::num::int_text(static_cast<long long>(at.size())) + " 0 obj\n" + body + "\nendobj\n";
    };
    obj("<< /Type /Catalog /Pages 2 0 R >>");
    obj("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    obj("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 5200 14000] /Contents 4 0 R >>");
    obj("<< /Length " + vm::num::int_text(static_cast<long long>(content.size())) + " >>\nstream\n" + content +
        "\nendstream");
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (std::size_t off : at) {
        const std::string o = vm::num::int_text(static_cast<long long>(off));
        pdf += std::string(10 - o.size(), '0') + o + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + vm::num::int_text(static_cast<long long>(xref)) +
           "\n%%EOF\n";
    return pdf;
}

// The file of `strokes` strokes, vm_bench_printer_<k>k.pdf, written once a
// run.
const std::string& bench_pdf(int strokes) {
    static std::map<int, std::string> written;
    std::string& path = written[strokes];
    if (path.empty()) {
        const auto p = std::filesystem::temp_directory_path() /
                       ("vm_bench_printer_" + vm::num::int_text(strokes / 1000) + "k.pdf");
        std::ofstream(p, std::ios::binary) << make_pdf(strokes);
        path = p.string();
    }
    return path;
}

void BM_pdf_import_printer(benchmark::State& state) {
    const int strokes = static_cast<int>(state.range(0));
    const std::string& path = bench_pdf(strokes);
    std::size_t entities = 0;
    for (auto _ : state) {
        const auto r = vm::pdf::import_pdf(path);
        entities = r.doc->entities.size();
        benchmark::DoNotOptimize(entities);
    }
    state.counters["entities"] = static_cast<double>(entities);
    state.counters["strokes"] = strokes;
}
BENCHMARK(BM_pdf_import_printer)->Arg(200'000)->Arg(400'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
