// Measuring lines of text as a drawing's texts are boxed: 2 000 lines never
// measured before per iteration (each iteration's lines carry its number,
// so no cache answers; the time per line is the iteration's over 2 000), through the model's font services (shaped from the
// font's tables) and, paired, through Qt's own measure of the same lines.
//
//     build/bench/vmbench --benchmark_filter=BM_text_widths
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <QFontMetricsF>
#include <QString>

#include "bench_app.h"
#include "render/fonts.h"

namespace {

using namespace vm;

constexpr int LINES = 2000;

std::vector<std::string> fresh_lines(int round) {
    std::vector<std::string> out;
    out.reserve(LINES);
    for (int i = 0; i < LINES; ++i)
        out.push_back("Blacha " + std::to_string(i) + " otw. \xC3\x98" + std::to_string(round) + " g\xC4\x99\xC5\x9B"
                      "l\xC4\x85 AV To");
    return out;
}

void BM_text_widths_services(benchmark::State& state) {
    bench::ensure_app();
    int round = 0;
    double sum = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> lines = fresh_lines(round++);
        state.ResumeTiming();
        for (const std::string& l : lines) sum += fonts::text_width(l, "Arial").value_or(0.0);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_text_widths_services)->Unit(benchmark::kMillisecond);

void BM_text_widths_qt(benchmark::State& state) {
    bench::ensure_app();
    const QFontMetricsF metrics(fonts::make_font("Arial"));
    int round = 0;
    double sum = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QString> lines;
        for (const std::string& l : fresh_lines(1000000 + round++)) lines.push_back(QString::fromStdString(l));
        state.ResumeTiming();
        for (const QString& l : lines) sum += metrics.horizontalAdvance(l);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_text_widths_qt)->Unit(benchmark::kMillisecond);

}  // namespace
