// The main window's file flows: a timer tick with nothing changed in ten
// tabs of 100 000 entities (it must do no document work), the autosave of the
// 320 000-entity drawing (the time the window is blocked), the search for
// crashed sessions over 100 copies, and opening the 320 000-entity DXF file
// against reading it alone (open_file adds the tab's work to import_any),
// and the relabelling of 100 alias actions when the command scheme changes.
// The window lives in a temporary data folder and settings store.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QSettings>
#include <QUndoStack>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_app.h"
#include "bench_input.h"
#include "bench_mixed.h"
#include "bench_window.h"
#include "core/model/entities.h"
#include "core/services/backup.h"
#include "engine/command_table.h"
#include "engine/commands/entity_cmds.h"
#include "engine/qt/undo_adapter.h"
#include "fileio/backup_dxf.h"
#include "fileio/import_dispatch.h"
#include "gui/mainwindow/autosave.h"
#include "gui/mainwindow/main_window.h"

namespace {

namespace fs = std::filesystem;
using namespace vm;

using bench::window;

// A drawing of n lines spread over 10 x 10 m.
std::unique_ptr<Document> lines(int n) {
    auto d = std::make_unique<Document>();
    for (int i = 0; i < n; ++i) {
        const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
        d->add(make<Line>(Pt{x, y}, Pt{x + 7.0, y + 3.0}));
    }
    return d;
}

// One more line as an undo step: the tab has unsaved changes.
void change(MainWindow& w) {
    qt_undo::push(w.undo(), std::make_unique<AddEntitiesCmd>(
                                w.doc(), std::vector<EntityPtr>{make<Line>(Pt{-10.0, -10.0}, Pt{-5.0, -5.0})}));
}

// Ten changed tabs whose copies are already written at their generation, and
// ten clean ones: a tick must pass them all by.
void BM_autosave_tick_unchanged(benchmark::State& state) {
    auto w = window();
    for (int i = 0; i < 10; ++i) {
        if (i > 0) w->new_file();
        w->doc().replace_contents(*lines(100000));
        if (state.range(0)) {
            change(*w);
            w->tab()->has_autosave = true;  // as after the tick that wrote it
            w->tab()->autosaved_gen = w->tab()->gen;
        }
    }
    int written = 0;
    for (auto _ : state) written += w->autosave_now();
    if (written) state.SkipWithError("a copy was written");
    state.SetLabel(state.range(0) ? "10 tabs copied at their generation" : "10 clean tabs");
}
BENCHMARK(BM_autosave_tick_unchanged)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The copy of the 320 000-entity drawing: DXF 2018 and its description
// through the safe save, on the GUI thread.
void BM_autosave_320k(benchmark::State& state) {
    auto w = window();
    w->doc().replace_contents(*bench::mixed_drawing(1, 0.4));
    change(*w);
    for (auto _ : state) {
        if (w->autosave_now(true) != 1) state.SkipWithError("no copy written");
    }
    std::error_code ec;
    fs::path dxf = backup::base_path(w->autosave_session()->id(), w->tab()->key);
    dxf += ".dxf";
    state.counters["MB"] = static_cast<double>(fs::file_size(dxf, ec)) / 1e6;
}
BENCHMARK(BM_autosave_320k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The search at start over 100 copies of 100 crashed sessions: the scan,
// a lock taken per session, the stale locks looked at.
void BM_recovery_search_100(benchmark::State& state) {
    bench::ensure_app();
    bench::sandbox();
    Document d;
    for (int i = 0; i < 20; ++i) d.add(make<Line>(Pt{0.0, double(i)}, Pt{50.0, double(i)}));
    std::vector<std::string> ids;
    for (int i = 0; i < 100; ++i) {
        ids.push_back("20200101_000000_" + std::to_string(5000 + i));
        backup::Entry meta = backup::Entry::object();
        meta["title"] = "Nowy 1";
        backup::write_autosave(ids.back(), 1, d, meta);
        backup::SessionLock l(backup::lock_path(ids.back()));
        l.acquire();
        l.release(false);  // left by a killed process
    }
    AutosaveSession own(backup::new_session_id());
    own.take_lock();
    std::size_t found = 0;
    for (auto _ : state) {
        found = own.dead_sessions().size();
        state.PauseTiming();
        for (const std::string& id : ids) own.release_claimed(id);
        state.ResumeTiming();
    }
    if (found != 100) state.SkipWithError("not every session found");
    for (const std::string& id : ids) backup::remove_session(id);
}
BENCHMARK(BM_recovery_search_100)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the 320 000-entity file into a pristine tab against import_any alone.
void BM_open_file_320k(benchmark::State& state) {
    const std::string path = bench_file("bench_r2000.dxf");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return skip_missing(state, path);
    auto w = window();
    for (auto _ : state) {
        w->open_file(path);
        w->finish_reads();
        state.PauseTiming();
        w->close_tab();  // the last tab: a new pristine one takes its place
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_open_file_320k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_open_import_any_320k(benchmark::State& state) {
    const std::string path = bench_file("bench_r2000.dxf");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return skip_missing(state, path);
    bench::ensure_app();
    for (auto _ : state) {
        auto r = import_dispatch::import_any(path);
        benchmark::DoNotOptimize(r.doc.get());
        state.PauseTiming();
        r.doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_open_import_any_320k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The two above paired within each iteration, so that a machine whose
// load changes between the two runs does not blur the ratio: import_any
// alone, then open_file of the same file (the counters are medians' means
// over the iterations; `ratio` is open_file over import_any).
void BM_open_file_over_import_320k(benchmark::State& state) {
    const std::string path = bench_file("bench_r2000.dxf");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return skip_missing(state, path);
    auto w = window();
    double import_ms = 0.0, open_ms = 0.0;
    auto ms_since = [](std::chrono::steady_clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            auto r = import_dispatch::import_any(path);
            import_ms += ms_since(t0);
            benchmark::DoNotOptimize(r.doc.get());
        }
        t0 = std::chrono::steady_clock::now();
        w->open_file(path);
        w->finish_reads();
        open_ms += ms_since(t0);
        w->close_tab();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["import_ms"] = benchmark::Counter(import_ms, benchmark::Counter::kAvgIterations);
    state.counters["open_ms"] = benchmark::Counter(open_ms, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = import_ms > 0 ? open_ms / import_ms : 0.0;
}
BENCHMARK(BM_open_file_over_import_320k)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// One scheme switch with 100 actions "name\talias" of the command table
// (plus the window's own): the alias labels and the repeat alias follow.
void BM_apply_cmd_scheme_100(benchmark::State& state) {
    auto w = window();
    int n = 0;
    while (n < 100)
        for (const command_table::Command& c : command_table::commands()) {
            if (c.aliases.empty() || n == 100) continue;
            new QAction(QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size())) + '\t' +
                            QString::fromStdString(c.aliases.front()),
                        w.get());
            ++n;
        }
    bool cad = false;
    for (auto _ : state) {
        cad = !cad;
        command_table::set_scheme(cad ? command_table::Scheme::Cad : command_table::Scheme::Pl);
        w->apply_cmd_scheme();
    }
    command_table::set_scheme(command_table::Scheme::Pl);
    state.counters["actions"] = n;
}
BENCHMARK(BM_apply_cmd_scheme_100)->Unit(benchmark::kMicrosecond);

}  // namespace
