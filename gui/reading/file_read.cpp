#include "gui/reading/file_read.h"

#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/services/backup.h"
#include "core/services/errlog.h"
#include "core/services/read_progress.h"
#include "core/services/throw_trace.h"
#include "gui/crash.h"

namespace vm::reading {

namespace {

std::atomic<long long> slow_ms{0};

// The test's slow disk: the first tenths of the progress in 50 ms steps.
void slow_down() {
    const long long total = slow_ms.load();
    if (total <= 0) return;
    constexpr long long STEP = 50;
    for (long long spent = 0; spent < total; spent += STEP) {
        read_progress::fraction(0.4 * static_cast<double>(spent) / static_cast<double>(total));
        std::this_thread::sleep_for(std::chrono::milliseconds(STEP));
    }
    read_progress::check();
}

// The threads of the reads: kept for the program's life (never destroyed,
// so none is joined after the application has gone), as many as reads
// may run at once before later ones wait for a free thread.
QThreadPool& pool() {
    static QThreadPool* const p = [] {
#if defined(__GLIBC__)
        // A drawing read on one of these threads is freed on the window's
        // when its tab closes; without a pad the C library's thread heap
        // gives the freed pages back at once and the next read maps them
        // again. (No effect where jemalloc allocates: it keeps freed pages
        // for a while by itself.)
        mallopt(M_TOP_PAD, 16 << 20);
#endif
        auto* threads = new QThreadPool;
        threads->setExpiryTimeout(-1);
        threads->setMaxThreadCount(4);
        return threads;
    }();
    return *p;
}

}  // namespace

namespace testing {
void set_slow(std::chrono::milliseconds ms) { slow_ms = ms.count(); }
std::chrono::milliseconds slow() { return std::chrono::milliseconds(slow_ms.load()); }
}  // namespace testing

FileRead::FileRead(std::filesystem::path path, Work work, QObject* parent, std::string log_title)
    : QObject(parent),
      path_(std::move(path)),
      work_(std::move(work)),
      log_title_(std::move(log_title)),
      control_(std::make_shared<read_progress::Control>()),
      timer_(new QTimer(this)) {
    timer_->setInterval(PROGRESS_MS);
    connect(timer_, &QTimer::timeout, this, [this] { poll(); });
}

FileRead::~FileRead() {
    stop();
    wait();
}

QString FileRead::name() const { return QString::fromStdString(backup::utf8_path(path_.filename())); }

bool FileRead::stopping() const { return control_->stopping(); }

int FileRead::percent() const { return control_->percent(); }

void FileRead::start() {
    if (running_ || done_.valid()) return;
    running_ = true;
    timer_->start();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path_, ec);
    const std::uint64_t total = ec ? 0 : static_cast<std::uint64_t>(size);
    auto done = std::make_shared<std::promise<void>>();
    done_ = done->get_future();
    pool().start(crash::guarded([this, control = control_, work = std::move(work_), total, done]() mutable {
        End end = End::Done;
        QString error;
        std::exception_ptr failure;
        throw_trace::Trace trace;
        {
            read_progress::Scope scope(*control, total);
            try {
                slow_down();
                work();
            } catch (const read_progress::Stopped&) {
                end = End::Stopped;
            } catch (const std::bad_alloc&) {
                end = End::Failed;
                error = QStringLiteral("Za mało pamięci, by wczytać ten plik.");
            } catch (const std::exception& e) {
                end = End::Failed;
                error = QString::fromUtf8(e.what());
                failure = std::current_exception();
                trace = throw_trace::of(failure);
            } catch (...) {  // barrier: the window must hear of every end
                end = End::Failed;
                error = QStringLiteral("Nieznany błąd odczytu.");
                crash::handle_exception(std::current_exception());
            }
        }
        // What the work holds goes before its end is told.
        work = nullptr;
        // A read asked to stop leaves nothing, whatever its work did after.
        if (control->stopping()) end = End::Stopped;
        if (end != End::Failed) failure = nullptr;
        // The object outlives its thread (its destructor waits for it), and
        // a call posted to it is dropped once it is gone.
        QMetaObject::invokeMethod(
            this,
            [this, end, error, failure, trace] {
                // Logged here: the log's note of the program's state reads
                // the window, which belongs to this thread.
                if (failure && !log_title_.empty()) errlog::log_exception(log_title_, failure, trace);
                finished(end, error);
            },
            Qt::QueuedConnection);
        done->set_value();
    }));
}

void FileRead::stop() { control_->stop(); }

void FileRead::wait() {
    if (done_.valid()) done_.wait();
}

void FileRead::poll() {
    const int p = percent();
    if (p == shown_ || !running_) return;
    shown_ = p;
    if (on_progress) on_progress(p);
}

void FileRead::finished(End end, const QString& error) {
    wait();
    timer_->stop();
    running_ = false;
    if (on_end) on_end(end, error);
}

}  // namespace vm::reading
