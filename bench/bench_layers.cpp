// The layers page on a drawing of 100 000 lines spread over 200 layers: the
// look after a change that adds no layer (it runs on every change of the
// active drawing and must do no work per object), the counts taken again
// (once per step that adds, removes or changes objects) and a whole rebuild
// (tab activation, a colour or linetype set from the page's menu).
#include <benchmark/benchmark.h>

#include <QListWidget>

#include <memory>
#include <string>

#include "bench_window.h"
#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/model/entities.h"

namespace {

using namespace vm;

constexpr int LAYERS = 200;
constexpr int ENTITIES = 100000;

std::unique_ptr<Document> layered() {
    auto d = std::make_unique<Document>();
    for (int i = 0; i < LAYERS; ++i) d->ensure_layer("WARSTWA " + num::int_text(i), i % 255 + 1);
    for (int i = 0; i < ENTITIES; ++i) {
        const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
        auto l = make<Line>(Pt{x, y}, Pt{x + 7.0, y + 3.0});
        l->layer = "WARSTWA " + num::int_text(i % LAYERS);
        d->add(l);
    }
    return d;
}

auto layered_window() {
    auto w = bench::window();
    w->doc().replace_contents(*layered());
    w->refresh_layers();
    return w;
}

void BM_layers_maybe_refresh(benchmark::State& state) {
    auto w = layered_window();
    QListWidgetItem* first = w->layers_list().item(0);
    for (auto _ : state) w->maybe_refresh_layers();
    if (w->layers_list().item(0) != first) state.SkipWithError("the page was rebuilt");
    state.SetLabel("100 000 entities, 200 layers, nothing to rebuild");
}
BENCHMARK(BM_layers_maybe_refresh)->Unit(benchmark::kMicrosecond);

void BM_layers_counts(benchmark::State& state) {
    auto w = layered_window();
    QListWidgetItem* first = w->layers_list().item(0);
    for (auto _ : state) w->refresh_layer_counts();
    if (w->layers_list().item(0) != first) state.SkipWithError("the page was rebuilt");
    state.SetLabel("100 000 entities, 200 layers, counted into the rows");
}
BENCHMARK(BM_layers_counts)->Unit(benchmark::kMillisecond);

void BM_layers_rebuild(benchmark::State& state) {
    auto w = layered_window();
    for (auto _ : state) w->refresh_layers();
    if (w->layers_list().count() != LAYERS + 1) state.SkipWithError("not every layer listed");
    state.SetLabel("100 000 entities, 200 layers and layer 0");
}
BENCHMARK(BM_layers_rebuild)->Unit(benchmark::kMillisecond);

}  // namespace
