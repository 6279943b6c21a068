// vmprobe thumb FILE... [--front N[,N...]] [--threads N]: a thumbnail loader
// (gui/thumbs/thumb_loader.h) asked for each file in turn, the N-th files
// (from 1) at front priority. One JSON line per answer in the order they
// arrive: `path`, `key` (the cache key, null without one), `image` ([w, h]
// or null), `info` (the record's facts), `from` ("memory" or "disk" for an
// answer given during the request, "job" for a worker's); then `jobs`
// started and `ms` until the last answer. The cache is the data folder's
// (OSTRV_DATA).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <set>
#include <string>

#include "core/geom/num.h"
#include "gui/thumbs/thumb_loader.h"
#include "render/fonts.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"

namespace vm::probe {

namespace {

std::set<long long> front_numbers(const Args& a) {
    std::set<long long> out;
    const auto text = a.option("front");
    if (!text) return out;
    std::size_t start = 0;
    while (start <= text->size()) {
        const std::size_t comma = text->find(',', start);
        const std::string part = text->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto n = num::parse_int(part);
        if (!n || *n < 1) throw UsageError("--front needs file numbers from 1: " + *text);
        out.insert(*n);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

Json key_json(const QString& path) {
    const auto key = thumbs::cache_key(path);
    return key ? Json(*key) : Json(nullptr);
}

int run_thumb(Args& a) {
    if (a.size() == 0) throw UsageError("needs at least one FILE");
    const std::set<long long> front = front_numbers(a);
    const double threads = a.number_option("threads", thumbs::DEFAULT_THREADS);
    if (threads < 1 || threads > 64) throw UsageError("--threads needs 1 to 64");
    fonts::install();
    ensure_gui_app();

    thumbs::ThumbLoader loader(nullptr, static_cast<int>(threads));
    std::set<QString> awaited;
    const char* answering = nullptr;  // set while a request may answer at once
    QObject::connect(&loader, &thumbs::ThumbLoader::ready, &loader,
                     [&](const QString& path, const QImage& image, const thumbs::Info& info) {
                         Json j = Json::object();
                         j["path"] = path.toStdString();
                         j["key"] = key_json(path);
                         j["image"] = image.isNull() ? Json(nullptr) : Json::array({image.width(), image.height()});
                         j["info"] = info.json();
                         j["from"] = answering ? answering : "job";
                         print_json(j);
                         if (!answering) awaited.erase(path);
                     });
    QElapsedTimer clock;
    clock.start();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const QString path = QString::fromStdString(a.at(i));
        const auto key = thumbs::cache_key(path);
        const thumbs::MemCache::Entry* known = loader.mem().find(path);
        answering = known && key && known->key == key ? "memory" : "disk";
        loader.request(path, front.count(static_cast<long long>(i) + 1) != 0);
        answering = nullptr;
        if (loader.is_pending(path)) awaited.insert(path);
    }
    while (!awaited.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    print_json(Json{{"jobs", loader.jobs_started()}, {"ms", clock.elapsed()}});
    return 0;
}

VM_PROBE_COMMAND(Command{"thumb",
                         "FILE... [--front N[,N...]] [--threads N]   (thumbnails of the files through the loader "
                         "and its cache: one JSON line per answer as it arrives, then jobs and ms)",
                         run_thumb,
                         {"front", "threads"}});

}  // namespace
}  // namespace vm::probe
