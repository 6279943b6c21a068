// Pasting clipboard JSON of many layers (a plain parse of the layers object
// was quadratic: 19 s for 100 000), and copying them back. Linear means the
// 100 000 case takes about ten times the 10 000 one.
#include <benchmark/benchmark.h>

#include <string>

#include "core/edit/clip.h"
#include "core/model/document.h"

namespace {

using namespace vm;

// n layers; one line on each of them, or a single line when `one_line`.
std::string many_layers(int n, bool one_line = false) {
    std::string text = R"({"format":"Vellomar-clip","version":1,"layers":{)";
    for (int i = 0; i < n; ++i)
        text += (i ? ",\"L" : "\"L") + std::to_string(i) + R"(":{"color":3,"linetype":"DASHED"})";
    text += R"(},"ents":[)";
    for (int i = 0; i < (one_line ? 1 : n); ++i)
        text += std::string(i ? "," : "") + R"({"cls":"Line","id":)" + std::to_string(i + 1) +
                R"(,"st":{"layer":"L)" + std::to_string(i) + R"(","p1":{"__t":[0.0,0.0]},"p2":{"__t":[1.0,2.0]}}})";
    return text + "]}";
}

void BM_clip_paste_layers(benchmark::State& state) {
    const std::string text = many_layers(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        const clip::Unpacked u = clip::unpack(text);
        Document doc;
        clip::ensure_layers(doc, u);
        for (const EntityPtr& e : clip::to_local(u)) doc.add(e);
        benchmark::DoNotOptimize(doc.layers.size());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
// Second argument 1: the layers alone (one line), 0: a line on each layer.
BENCHMARK(BM_clip_paste_layers)->Args({10000, 1})->Args({100000, 1})->Args({200000, 1})->Args({10000, 0})->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

void BM_clip_copy_layers(benchmark::State& state) {
    const clip::Unpacked u = clip::unpack(many_layers(static_cast<int>(state.range(0))));
    Document doc;
    clip::ensure_layers(doc, u);
    std::vector<int> ids;
    for (const EntityPtr& e : clip::to_local(u)) ids.push_back(doc.add(e));
    for (auto _ : state) benchmark::DoNotOptimize(clip::pack(doc, ids));
}
BENCHMARK(BM_clip_copy_layers)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
