// The tool options bar rebuilds on every tool change and synchronises after
// every prompt of the canvas: a rebuild of its largest sets (the rectangle
// with the layer, colour and linetype lists; the rectangular array), shown
// and laid out in a 1400 px window as the program shows it, and one `sync`
// with a changed state.
//
//     build/bench/vmbench --benchmark_filter=BM_optbar
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include "bench_app.h"
#include "gui/bars/optbar/tool_options_bar.h"

namespace {

using namespace vm;

struct Fixture {
    QWidget host;
    optbar::ToolOptionsBar* bar = new optbar::ToolOptionsBar(&host);
    Fixture() {
        host.resize(1400, 200);
        bar->setGeometry(0, 0, 1400, 36);
        bar->layers_provider = [] {
            return std::pair{QStringList{"0", "KONTUR", "OSIE", "WYMIARY", "GRAWER"}, QString("KONTUR")};
        };
        bar->color_provider = [] { return colors::Color(); };
        bar->linetype_provider = [] { return std::optional<std::string>(); };
        host.show();
        QApplication::processEvents();
    }
};

Fixture& fixture() {
    bench::ensure_app();
    static Fixture* f = new Fixture();
    return *f;
}

const optbar::OptState RECT{{"rect_mode", "corner"}, {"rect_square", false}, {"rect_r", 0},       {"rect_ch", 0},
                            {"rect_angle", 0},       {"sides", 6},           {"inscribed", true}, {"arc", false}};
const optbar::OptState ARRAY{{"arr_mode", "rect"}, {"arr_cols", 4},
                             {"arr_rows", 2},      {"arr_dx", 50},
                             {"arr_dy", 40},       {"arr_angle", 0},
                             {"arr_gap", false},   {"arr_fit", false},
                             {"arr_ready", true},  {"arr_sum", "8 szt. · co 50 w X · co 40 w Y"}};

// The set built and shown, the window painted on the next turn of the loop;
// going back to no tool and the deletion of the old controls are not timed.
void rebuild(benchmark::State& state, const QString& key, const optbar::OptState& s) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.bar->set_tool(key, std::nullopt, s);
        QApplication::processEvents();
        state.PauseTiming();
        f.bar->set_tool({});
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BM_optbar_rebuild_rect(benchmark::State& state) { rebuild(state, "draw:rect", RECT); }
BENCHMARK(BM_optbar_rebuild_rect)->Unit(benchmark::kMillisecond);

void BM_optbar_rebuild_array(benchmark::State& state) { rebuild(state, "array", ARRAY); }
BENCHMARK(BM_optbar_rebuild_array)->Unit(benchmark::kMillisecond);

// A prompt of the canvas: the same tool, a changed state.
void BM_optbar_sync_array(benchmark::State& state) {
    Fixture& f = fixture();
    f.bar->set_tool("array", std::nullopt, ARRAY);
    QApplication::processEvents();
    optbar::OptState other = ARRAY;
    other["arr_cols"] = 5;
    other["arr_fit"] = true;
    other["arr_sum"] = "10 szt. · co 50 w X · co 40 w Y";
    int i = 0;
    for (auto _ : state) f.bar->sync(std::nullopt, (i++ % 2) ? ARRAY : other);
}
BENCHMARK(BM_optbar_sync_array)->Unit(benchmark::kMicrosecond);

void BM_optbar_sync_rect(benchmark::State& state) {
    Fixture& f = fixture();
    f.bar->set_tool("draw:rect", std::nullopt, RECT);
    QApplication::processEvents();
    optbar::OptState other = RECT;
    other["rect_mode"] = "center";
    other["rect_r"] = 2.5;
    int i = 0;
    for (auto _ : state) f.bar->sync(std::nullopt, (i++ % 2) ? RECT : other);
}
BENCHMARK(BM_optbar_sync_rect)->Unit(benchmark::kMicrosecond);

}  // namespace
