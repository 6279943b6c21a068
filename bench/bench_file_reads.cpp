// Opening a drawing with its reading on a thread of its own, against the
// same opening read on the window's thread, paired within each iteration so
// that the machine's load blurs neither: the 100 000-entity grid drawing of
// the renderer benchmark, written once as DXF 2010. A probe timer of 10 ms
// runs through every worker read and keeps the longest gap between its
// ticks while the file is read (`stall_read_ms`) and the one that holds
// the hand-over of the drawing to its tab (`stall_handover_ms`). The
// process's processor time of each way (`thread_cpu_ms`, `worker_cpu_ms`,
// user and system, every thread) is the figure the machine's load blurs
// least; the best iteration of each way (`thread_best_ms`,
// `worker_best_ms`, `best_ratio`) the wall time it blurs least.
//
//   build/bench/vmbench --benchmark_filter=BM_open_read_on_worker
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include <sys/resource.h>

#include "bench_drawing.h"
#include "bench_window.h"
#include "fileio/dxf_writer.h"
#include "gui/mainwindow/file_reads.h"
#include "gui/mainwindow/main_window.h"

namespace {

namespace fs = std::filesystem;
using namespace vm;

const std::string& grid_file() {
    static const std::string path = [] {
        const fs::path p = bench::sandbox().root() / "siatka_100k.dxf";
        dxf_writer::export_dxf(*bench::grid_drawing(false), p.string(), "R2010");
        return p.string();
    }();
    return path;
}

// The process's processor time so far, milliseconds.
double cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_open_read_on_worker_100k(benchmark::State& state) {
    auto w = bench::window();
    const std::string path = grid_file();
    double thread_best = 1e300, worker_best = 1e300;
    double thread_ms = 0, worker_ms = 0, thread_cpu = 0, worker_cpu = 0, stall_read = 0, stall_handover = 0;
    for (auto _ : state) {
        // Read on the window's thread, then the same rest of the flow.
        auto t0 = std::chrono::steady_clock::now();
        double c0 = cpu_ms();
        w->take_drawing(w->tab(), path, read_drawing(path));
        const double one_thread = ms_since(t0);
        thread_ms += one_thread;
        thread_best = std::min(thread_best, one_thread);
        thread_cpu += cpu_ms() - c0;
        w->close_tab();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Read on a thread of its own while the event loop runs.
        QElapsedTimer since;
        QTimer probe;
        bool read_running = true;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const double gap = static_cast<double>(since.restart());
            const bool running = w->reads().busy();
            if (running)
                stall_read = std::max(stall_read, gap);
            else if (read_running)
                stall_handover = std::max(stall_handover, gap);
            read_running = running;
        });
        t0 = std::chrono::steady_clock::now();
        c0 = cpu_ms();
        w->open_file(path);
        since.start();
        probe.start(10);
        w->finish_reads();
        const double one_worker = ms_since(t0);
        worker_ms += one_worker;
        worker_best = std::min(worker_best, one_worker);
        worker_cpu += cpu_ms() - c0;
        // The tick after the hand-over.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 40) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        probe.stop();
        w->close_tab();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["thread_ms"] = benchmark::Counter(thread_ms, benchmark::Counter::kAvgIterations);
    state.counters["worker_ms"] = benchmark::Counter(worker_ms, benchmark::Counter::kAvgIterations);
    state.counters["thread_cpu_ms"] = benchmark::Counter(thread_cpu, benchmark::Counter::kAvgIterations);
    state.counters["worker_cpu_ms"] = benchmark::Counter(worker_cpu, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = thread_ms > 0 ? worker_ms / thread_ms : 0.0;
    state.counters["thread_best_ms"] = thread_best;
    state.counters["worker_best_ms"] = worker_best;
    state.counters["best_ratio"] = worker_best / thread_best;
    state.counters["cpu_ratio"] = thread_cpu > 0 ? worker_cpu / thread_cpu : 0.0;
    state.counters["stall_read_ms"] = stall_read;
    state.counters["stall_handover_ms"] = stall_handover;
}
BENCHMARK(BM_open_read_on_worker_100k)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

}  // namespace
