// Contours of a nest drawn as loose lines: 20 000 parts on a 200 x 100 grid
// of 60 mm cells, each an outer 16-gon (radius 25 mm) with a 32-gon hole
// (radius 10 mm), every side a separate line whose ends miss their
// neighbours' by up to 0.003 mm (960 000 lines). Measured: build_contours
// as the program runs it (rings chained first), the same followed by
// classify, the same on a fresh thread each time (the first build on a
// thread, whose working memory is new), and the reference that polygonises
// every cluster.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <thread>

#include "bench_drawing.h"
#include "core/analysis/classify.h"
#include "core/analysis/contours.h"
#include "core/model/document.h"

namespace {

using namespace vm;

constexpr int NEST_COLS = 200;
constexpr int NEST_ROWS = 100;

void add_polygon(Document& doc, bench::Lcg& g, Pt c, double r, int sides, double turn) {
    auto corner = [&](int k) {
        const double a = turn + 2 * std::numbers::pi * k / sides;
        return Pt{c.x + r * std::cos(a), c.y + r * std::sin(a)};
    };
    auto jitter = [&](Pt p) { return Pt{p.x + g.in(-0.0015, 0.0015), p.y + g.in(-0.0015, 0.0015)}; };
    for (int k = 0; k < sides; ++k) doc.add(make<Line>(jitter(corner(k)), jitter(corner(k + 1))));
}

std::unique_ptr<Document> nest_drawing() {
    auto doc = std::make_unique<Document>();
    doc->entities.reserve(static_cast<std::size_t>(NEST_COLS * NEST_ROWS * 48));
    bench::Lcg g;
    for (int n = 0; n < NEST_COLS * NEST_ROWS; ++n) {
        const Pt c{(n % NEST_COLS) * 60.0 + 30.0, (n / NEST_COLS) * 60.0 + 30.0};
        const double turn = g.in(0, 0.4);
        add_polygon(*doc, g, c, 25.0, 16, turn);
        add_polygon(*doc, g, c, 10.0, 32, turn);
    }
    return doc;
}

Document& the_nest() {
    static const std::unique_ptr<Document> doc = nest_drawing();
    return *doc;
}

void BM_contours_nest(benchmark::State& state, bool chain_first, bool classify) {
    const Document& doc = the_nest();
    analysis::BuildOptions opt;
    opt.chain_first = chain_first;
    std::size_t found = 0;
    for (auto _ : state) {
        analysis::ContourSet set = analysis::build_contours(doc, opt);
        if (classify) analysis::classify(set.contours);
        found = set.contours.size();
        benchmark::DoNotOptimize(set.contours.data());
    }
    state.counters["contours"] = static_cast<double>(found);
    state.counters["lines"] = static_cast<double>(doc.entities.size());
}

// The first build on a thread pays for its working memory (kept per thread
// for later builds). The drawing is only read meanwhile, one thread at a time.
void BM_contours_nest_first_on_thread(benchmark::State& state) {
    const Document& doc = the_nest();
    std::size_t found = 0;
    for (auto _ : state) {
        std::thread([&] {
            analysis::ContourSet set = analysis::build_contours(doc);
            found = set.contours.size();
        }).join();
    }
    state.counters["contours"] = static_cast<double>(found);
}

BENCHMARK(BM_contours_nest_first_on_thread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_contours_nest, chained, true, false)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_contours_nest, chained_classified, true, true)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_contours_nest, polygonize_all, false, false)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
