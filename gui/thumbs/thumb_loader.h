// The thumbnail loader: pictures and drawing facts of files, built in the
// background by at most two worker threads and kept in memory (bounded,
// mem_cache.h) and on disk (thumb_cache.h). The main window owns one and
// hands it to the file browsers; a browser given none makes its own.
//
//   loader.request(path);             // ready() at once when known, later otherwise
//   loader.request(previewed, true);  // overtakes the queued ones
//   connect(&loader, &ThumbLoader::ready, this, [](const QString& path, const QImage& image,
//                                                  const thumbs::Info& info) { ... });
//
// A path is idle, pending (its job queued or running) or known (in memory or
// on disk under its current key). `request` of a known path answers before
// it returns; of a pending path does nothing; of an idle path starts a job.
// An unsupported path never gets an answer. `cancel_pending` drops the
// queued jobs; running ones finish and still answer.
//
// Threads: everything here runs on the GUI thread; a job builds its result
// with a document and a renderer of its own (thumb_build.h), inside
// crash::guarded, and hands it over only through a queued call to the
// loader, which a loader already gone never receives.
#pragma once

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <mutex>
#include <optional>

#include "gui/thumbs/mem_cache.h"
#include "gui/thumbs/thumb_build.h"
#include "gui/thumbs/thumb_cache.h"

namespace vm::thumbs {

inline constexpr int DEFAULT_THREADS = 2;

class ThumbLoader : public QObject {
    Q_OBJECT
public:
    explicit ThumbLoader(QObject* parent = nullptr, int threads = DEFAULT_THREADS);
    ~ThumbLoader() override;

    bool supported(const QString& path) const { return thumbs::supported(path); }
    // The known result of a path: the memory's entry when it has the file's
    // current key, else the disk record (then kept in memory); nothing
    // otherwise.
    std::optional<Result> cached(const QString& path);
    void request(const QString& path, bool front = false);
    void cancel_pending();

    // The memory of results; a file browser clears it on refresh.
    MemCache& mem() { return mem_; }
    bool is_pending(const QString& path) const;
    // Jobs started since the loader was made.
    int jobs_started() const { return jobs_; }
    int threads() const { return pool_.maxThreadCount(); }

signals:
    // One result, on the loader's (GUI) thread; a null image is no picture.
    void ready(const QString& path, const QImage& image, const vm::thumbs::Info& info);

private:
    struct Channel;

    static void run_job(const std::shared_ptr<Channel>& channel, const QString& path);
    void relay(const QString& path, const Built& built);

    QThreadPool pool_;
    std::shared_ptr<Channel> channel_;
    mutable std::mutex lock_;  // the pending set
    QSet<QString> pending_;
    MemCache mem_;
    int jobs_ = 0;
};

}  // namespace vm::thumbs

Q_DECLARE_METATYPE(vm::thumbs::Info)
