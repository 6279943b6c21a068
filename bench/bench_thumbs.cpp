// The thumbnail loader and the file browser on large folders:
//   BM_thumbs_build_500       500 drawings like examples/plate.dxf, every
//                             picture built by the two workers (empty cache)
//   BM_thumbs_cached_400      the 400 requests of one listing answered on the
//                             GUI thread from the disk records (memory cleared)
//                             and from memory
//   BM_browser_fill_5000      a folder of 5 000 drawings without pictures:
//                             both views filled (and 400 thumbnails requested)
//   BM_browser_pictures_400   a folder of 400 drawings whose records are on
//                             disk: from the start of the listing until every
//                             tile and row shows its picture (records read,
//                             icons of 128 and 40 px made on the GUI thread)
//   BM_browser_preview_cached the preview of a drawing known on disk: shown at
//                             once, without a job
// The settings store, the data folder and the files live in a temporary
// folder (removed at exit).
//
//     build/bench/vmbench --benchmark_filter='BM_thumbs|BM_browser'
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_app.h"
#include "gui/dialogs/file_browser.h"
#include "gui/thumbs/thumb_loader.h"

namespace {

namespace fs = std::filesystem;
using namespace vm;

// One temporary home for the whole run: OSTRV_DATA, the settings store and
// the folders of drawings.
struct Place {
    fs::path root;
    Place() {
        std::string pattern = (fs::temp_directory_path() / "vm_bench_thumbs_XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        fs::create_directories(root / "cfg");
        ::setenv("XDG_CONFIG_HOME", (root / "cfg").c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((root / "cfg").string()));
        data(0);
    }
    ~Place() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A fresh data folder (an empty thumbnail cache).
    void data(int n) {
        const fs::path d = root / ("data" + std::to_string(n));
        fs::create_directories(d);
        ::setenv("OSTRV_DATA", d.c_str(), 1);
    }
    // `n` copies of the example plate in a folder of their own.
    fs::path drawings(const std::string& name, int n, bool plate = true) {
        const fs::path dir = root / name;
        if (fs::exists(dir)) return dir;
        fs::create_directories(dir);
        std::string bytes = "0\nEOF\n";
        if (plate) {
            std::ifstream in(fs::path(VM_SOURCE_DIR) / "examples" / "plate.dxf", std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        for (int i = 0; i < n; ++i)
            std::ofstream(dir / ("plyta_" + std::to_string(i) + ".dxf"), std::ios::binary) << bytes;
        return dir;
    }
};

Place& place() {
    static Place* p = new Place();  // removed by the exit handler below
    static const bool cleanup = (std::atexit([] { delete p; }), true);
    (void)cleanup;
    return *p;
}

std::vector<QString> files_of(const fs::path& dir) {
    std::vector<QString> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(QString::fromStdString(e.path().string()));
    std::sort(out.begin(), out.end());
    return out;
}

void BM_thumbs_build_500(benchmark::State& state) {
    bench::ensure_app();
    const std::vector<QString> files = files_of(place().drawings("plates500", 500));
    int round = 0;
    for (auto _ : state) {
        place().data(++round);  // nothing cached
        thumbs::ThumbLoader loader;
        std::size_t answers = 0;
        QObject::connect(&loader, &thumbs::ThumbLoader::ready, &loader, [&] { ++answers; });
        QElapsedTimer clock;
        clock.start();
        for (const QString& f : files) loader.request(f);
        while (answers < files.size()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["files"] = double(files.size());
}
BENCHMARK(BM_thumbs_build_500)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_thumbs_cached_400(benchmark::State& state) {
    bench::ensure_app();
    const bool memory = state.range(0) != 0;
    const std::vector<QString> all = files_of(place().drawings("plates500", 500));
    const std::vector<QString> files(all.begin(), all.begin() + 400);
    place().data(1000);
    thumbs::ThumbLoader loader;
    std::size_t answers = 0;
    QObject::connect(&loader, &thumbs::ThumbLoader::ready, &loader, [&] { ++answers; });
    for (const QString& f : files) loader.request(f);
    while (answers < files.size()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    for (auto _ : state) {
        if (!memory) {
            state.PauseTiming();
            loader.mem().clear();
            state.ResumeTiming();
        }
        answers = 0;
        for (const QString& f : files) loader.request(f);
        if (answers != files.size()) state.SkipWithError("not every request was answered at once");
    }
    state.counters["jobs"] = loader.jobs_started();
}
BENCHMARK(BM_thumbs_cached_400)->Arg(0)->Arg(1)->ArgName("memory")->Unit(benchmark::kMillisecond);

void BM_browser_fill_5000(benchmark::State& state) {
    bench::ensure_app();
    const fs::path dir = place().drawings("files5000", 5000, false);
    place().data(2000);
    thumbs::ThumbLoader loader;
    dialogs::BrowserArgs args;
    args.start = QString::fromStdString(dir.string());
    args.loader = &loader;
    dialogs::FileBrowserDialog d(nullptr, args);
    for (auto _ : state) {
        d.refresh();  // read, sort and fill both views; 400 thumbnails requested
        state.PauseTiming();
        loader.cancel_pending();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(d.entries().size());
}
BENCHMARK(BM_browser_fill_5000)->Unit(benchmark::kMillisecond);

// Every record of the folder made once by the workers, into a fresh cache.
void cache_all(thumbs::ThumbLoader& loader, const std::vector<QString>& files) {
    std::size_t answers = 0;
    const QMetaObject::Connection c =
        QObject::connect(&loader, &thumbs::ThumbLoader::ready, &loader, [&] { ++answers; });
    for (const QString& f : files) loader.request(f);
    while (answers < files.size()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QObject::disconnect(c);
}

void BM_browser_pictures_400(benchmark::State& state) {
    bench::ensure_app();
    const fs::path dir = place().drawings("plates400", 400);
    place().data(3000);
    thumbs::ThumbLoader loader;
    cache_all(loader, files_of(dir));
    dialogs::BrowserArgs args;
    args.start = QString::fromStdString(dir.string());
    args.loader = &loader;
    dialogs::FileBrowserDialog d(nullptr, args);
    const int jobs = loader.jobs_started();
    int pictures = 0;
    for (auto _ : state) {
        d.refresh();  // the memory forgotten: every record read from the disk
        state.PauseTiming();
        pictures = 0;
        for (const dialogs::BrowserEntry& e : d.entries())
            if (const auto shown = d.shown_item(e.path); shown && shown->picture) ++pictures;
        state.ResumeTiming();
    }
    if (pictures != 400 || loader.jobs_started() != jobs) state.SkipWithError("not every picture came from the disk");
    state.counters["pictures"] = pictures;
}
BENCHMARK(BM_browser_pictures_400)->Unit(benchmark::kMillisecond);

void BM_browser_preview_cached(benchmark::State& state) {
    bench::ensure_app();
    const fs::path dir = place().drawings("plates400", 400);
    place().data(3000);  // the records of the benchmark above
    thumbs::ThumbLoader loader;
    const std::vector<QString> files = files_of(dir);
    cache_all(loader, files);
    dialogs::BrowserArgs args;
    args.start = QString::fromStdString(dir.string());
    args.loader = &loader;
    dialogs::FileBrowserDialog d(nullptr, args);
    d.show();
    const int jobs = loader.jobs_started();
    for (auto _ : state) {
        state.PauseTiming();
        loader.mem().clear();
        state.ResumeTiming();
        d.show_preview(files[7]);
    }
    if (!d.preview_has_picture() || loader.jobs_started() != jobs) state.SkipWithError("the preview needed a job");
}
BENCHMARK(BM_browser_preview_cached)->Unit(benchmark::kMillisecond);

}  // namespace
