// How soon a read stops once it is asked to (core/services/read_progress.h):
// files whose work lies in one long run, with no element, line or page
// boundary in it: one SVG path of a million curves, one PDF path of a
// million curves stroked once, one HPGL pen-down command of a million
// points, a G-code program of a million cutting moves in one run. Each is
// read on a thread of its own under a Scope, once whole (`read_cpu_ms`: the
// reading thread's processor time) and once asked to stop when the thread
// has spent half of that (`after_stop_cpu_ms`: its processor time from the
// stop until the read has ended; the window is idle again then). Files are
// written once into the temp folder; see docs/PERFORMANCE.md.
//
//   build/bench/vmbench --benchmark_filter=BM_read_stop
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <pthread.h>

#include "core/geom/num.h"
#include "core/services/read_progress.h"
#include "fileio/qt/svg/svg_reader.h"
#include "fileio/readers/gcode/gcode_reader.h"
#include "fileio/readers/hpgl/hpgl_reader.h"
#include "fileio/readers/pdf/pdf_import.h"

namespace {

namespace fs = std::filesystem;
using vm::num::int_text;

constexpr int kRun = 1'000'000;

std::string svg_one_path() {
    std::string d = "M 0 0";
    d.reserve(static_cast<std::size_t>(kRun) * 16);
    for (int i = 0; i < kRun; ++i) d += i % 2 ? " c -1 -2 -3 -2 -4 0" : " c 1 2 3 2 4 0";
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="100mm" viewBox="0 0 100 100">)"
           "<path d=\"" +
           d + "\" stroke=\"black\" fill=\"none\"/></svg>\n";
}

std::string pdf_one_path() {
    std::string content = "0 0 m\n";
    content.reserve(static_cast<std::size_t>(kRun) * 40);
    for (int i = 0; i < kRun; ++i) {
        const std::string x = int_text(i % 1000);
        content += x + " 2 " + x + ".5 3 " + int_text(i % 1000 + 1) + " 0 c\n";
    }
    content += "S\n";
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> at;
    auto obj = [&](const std::string& body) {
        at.push_back(pdf.size());
        pdf += int_text(static_cast<long long>(at.size())) + " 0 obj\n" + body + "\nendobj\n";
    };
    obj("<< /Type /Catalog /Pages 2 0 R >>");
    obj("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    obj("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1200 1200] /Contents 4 0 R >>");
    obj("<< /Length " + int_text(static_cast<long long>(content.size())) + " >>\nstream\n" + content + "\nendstream");
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (std::size_t off : at) {
        const std::string o = int_text(static_cast<long long>(off));
        pdf += std::string(10 - o.size(), '0') + o + " 00000 n \n";
    }
    return pdf + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + int_text(static_cast<long long>(xref)) +
           "\n%%EOF\n";
}

std::string hpgl_one_command() {
    std::string s = "IN;SP1;PU0,0;PD";
    s.reserve(static_cast<std::size_t>(kRun) * 12);
    for (int i = 0; i < kRun; ++i) {
        if (i) s += ',';
        s += int_text(i % 40000) + "," + int_text((i * 7) % 4000);
    }
    return s + ";PU;\n";
}

std::string gcode_one_run() {
    std::string s = "G21 G90\nG0 X0 Y0\nM3\n";
    s.reserve(static_cast<std::size_t>(kRun) * 20);
    for (int i = 0; i < kRun; ++i) s += "G1 X" + int_text(i % 4000) + " Y" + int_text((i * 7) % 400) + "\n";
    return s + "M5\nM30\n";
}

struct Case {
    const char* file;
    std::function<std::string()> make;
    std::function<void(const std::string&)> read;
};

const std::map<std::string, Case>& cases() {
    static const std::map<std::string, Case> c = {
        {"svg", {"vm_bench_stop.svg", svg_one_path, [](const std::string& p) { (void)vm::svg::import_svg(p); }}},
        {"pdf", {"vm_bench_stop.pdf", pdf_one_path, [](const std::string& p) { (void)vm::pdf::import_pdf(p); }}},
        {"hpgl", {"vm_bench_stop.plt", hpgl_one_command, [](const std::string& p) { (void)vm::hpgl::import_hpgl(p); }}},
        {"gcode", {"vm_bench_stop.nc", gcode_one_run, [](const std::string& p) { (void)vm::gcode::import_gcode(p); }}},
    };
    return c;
}

const std::string& written(const Case& c) {
    static std::map<std::string, std::string> files;
    std::string& path = files[c.file];
    if (path.empty()) {
        const fs::path p = fs::temp_directory_path() / c.file;
        std::ofstream(p, std::ios::binary) << c.make();
        path = p.string();
    }
    return path;
}

double cpu_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One read on a thread of its own, asked to stop once the thread has spent
// `stop_after_ms` of processor time (never when negative). The thread's
// processor time in all, and after the stop.
struct Spent {
    double total_ms = 0, after_stop_ms = -1;
    bool stopped = false;
};

Spent read_on_thread(const Case& c, const std::string& path, double stop_after_ms) {
    vm::read_progress::Control control;
    std::atomic<bool> done{false};
    std::atomic<bool> stopped{false};
    std::atomic<double> total{0};
    std::thread reader([&] {
        const clockid_t self = [] {
            clockid_t id{};
            pthread_getcpuclockid(pthread_self(), &id);
            return id;
        }();
        const double t0 = cpu_ms(self);
        {
            vm::read_progress::Scope scope(control, fs::file_size(path));
            try {
                c.read(path);
            } catch (const vm::read_progress::Stopped&) {
                stopped = true;
            }
        }
        total = cpu_ms(self) - t0;
        done = true;
    });
    clockid_t clock{};
    pthread_getcpuclockid(reader.native_handle(), &clock);
    const double start = cpu_ms(clock);
    double at_stop = -1;
    if (stop_after_ms >= 0) {
        while (!done && cpu_ms(clock) - start < stop_after_ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!done) {
            at_stop = cpu_ms(clock) - start;
            control.stop();
        }
    }
    reader.join();
    Spent s;
    s.total_ms = total;
    s.stopped = stopped;
    if (at_stop >= 0) s.after_stop_ms = s.total_ms - at_stop;
    return s;
}

void BM_read_stop(benchmark::State& state, const std::string& name) {
    const Case& c = cases().at(name);
    const std::string& path = written(c);
    double whole = 0, after = 0, stopped = 0;
    int reads = 0;
    for (auto _ : state) {
        whole += read_on_thread(c, path, -1).total_ms;
        ++reads;
        const Spent s = read_on_thread(c, path, whole / reads / 2);
        after += std::max(s.after_stop_ms, 0.0);
        stopped += s.stopped ? 1 : 0;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["read_cpu_ms"] = whole / n;
    state.counters["after_stop_cpu_ms"] = after / n;
    state.counters["ended_stopped"] = stopped / n;
}
BENCHMARK_CAPTURE(BM_read_stop, svg_path_1m_curves, std::string("svg"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_read_stop, pdf_path_1m_curves, std::string("pdf"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_read_stop, hpgl_pd_1m_points, std::string("hpgl"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_read_stop, gcode_run_1m_moves, std::string("gcode"))->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
