#include "gui/thumbs/thumb_loader.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <utility>

#include "core/geom/utf8.h"
#include "gui/crash.h"

namespace vm::thumbs {

// What a job holds of its loader: the loader, while it lives. The loader
// takes itself out under the lock before it goes, so a job that finishes
// later drops its result instead of calling into a destroyed object; a call
// already queued goes with the loader's posted events.
struct ThumbLoader::Channel {
    std::mutex lock;
    ThumbLoader* loader = nullptr;

    void send(const QString& path, Built built) {
        const std::lock_guard<std::mutex> g(lock);
        if (!loader) return;
        ThumbLoader* l = loader;
        QMetaObject::invokeMethod(
            l, [l, path, built = std::move(built)] { l->relay(path, built); }, Qt::QueuedConnection);
    }
};

ThumbLoader::ThumbLoader(QObject* parent, int threads) : QObject(parent), channel_(std::make_shared<Channel>()) {
    apply_image_limit();
    pool_.setMaxThreadCount(std::max(1, threads));
    channel_->loader = this;
}

ThumbLoader::~ThumbLoader() {
    {
        const std::lock_guard<std::mutex> g(channel_->lock);
        channel_->loader = nullptr;
    }
    pool_.clear();
    pool_.waitForDone();
}

std::optional<Result> ThumbLoader::cached(const QString& path) {
    const auto key = cache_key(path);
    if (!key) return std::nullopt;
    if (const MemCache::Entry* e = mem_.find(path); e && e->key == key) return e->result;
    auto r = load_record(*key);
    if (r) mem_.put(path, MemCache::Entry{key, *r});
    return r;
}

void ThumbLoader::request(const QString& path, bool front) {
    if (!supported(path)) return;
    if (const auto r = cached(path)) {
        emit ready(path, r->image, r->info);
        return;
    }
    {
        const std::lock_guard<std::mutex> g(lock_);
        if (pending_.contains(path)) return;
        pending_.insert(path);
    }
    ++jobs_;
    crash::start_guarded(
        pool_, [channel = channel_, path] { run_job(channel, path); }, front ? 1 : 0);
}

void ThumbLoader::cancel_pending() {
    pool_.clear();
    const std::lock_guard<std::mutex> g(lock_);
    pending_.clear();
}

bool ThumbLoader::is_pending(const QString& path) const {
    const std::lock_guard<std::mutex> g(lock_);
    return pending_.contains(path);
}

void ThumbLoader::relay(const QString& path, const Built& built) {
    {
        const std::lock_guard<std::mutex> g(lock_);
        pending_.remove(path);
    }
    mem_.put(path, MemCache::Entry{built.key, built.result});
    emit ready(path, built.result.image, built.result.info);
}

void ThumbLoader::run_job(const std::shared_ptr<Channel>& channel, const QString& path) {
    Built built;
    try {
        built = build_info(path);
    } catch (const std::exception& e) {
        // Not the file's fault (it would be its record): answered, never cached.
        built = Built{};
        built.result.info.error = std::string(utf8::prefix(e.what(), ERROR_CHARS));
    } catch (...) {  // answered so the path is not pending for ever, then handled as uncaught
        Built unknown;
        unknown.result.info.error = "nieznany błąd";
        channel->send(path, std::move(unknown));
        throw;
    }
    channel->send(path, std::move(built));
}

}  // namespace vm::thumbs
