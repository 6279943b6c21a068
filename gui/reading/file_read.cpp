#include "gui/reading/file_read.h"

#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#if defined(__GLIBC__) && !defined(VM_JEMALLOC)
#include <malloc.h>
#endif

#include "core/services/errlog.h"
#include "core/services/path_utf8.h"
#include "core/services/read_progress.h"
#include "core/services/throw_trace.h"
#include "gui/crash.h"

namespace vm::reading {

namespace {

std::atomic<long long> slow_ms{0};
std::atomic<bool> held{false};

// The latch of a test in another process: the file it creates, and what
// hears of each read leaving. Each read looks it up once, as it begins.
struct Gate {
    std::filesystem::path file;
    testing::Left left;
    testing::Reached reached;
};
std::mutex gate_mutex;
std::shared_ptr<const Gate> gate;

std::shared_ptr<const Gate> current_gate() {
    const std::lock_guard lock(gate_mutex);
    return gate;
}

bool latched(const Gate* g) {
    if (held.load()) return true;
    std::error_code ec;
    return g && !std::filesystem::exists(g->file, ec);
}

// The test's latch (held here, or until another process's file appears),
// then its slow disk: the first tenths of the progress in 50 ms steps.
void slow_down(const std::filesystem::path& read) {
    const std::shared_ptr<const Gate> g = current_gate();
    bool waited = false;
    try {
        while (latched(g.get())) {
            if (!waited) read_progress::fraction(0.1);
            waited = true;
            read_progress::check();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } catch (const read_progress::Stopped&) {
        if (g && g->left) g->left(read, true);
        throw;
    }
    if (waited && g && g->left) g->left(read, false);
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
#if defined(__GLIBC__) && !defined(VM_JEMALLOC)
        // Only where the C library allocates (a build without jemalloc,
        // cmake/Allocator.cmake): a drawing read on one of these threads is
        // freed on the window's when its tab closes, and without a pad the
        // C library's thread heap gives the freed pages back at once and the
        // next read maps them again. jemalloc keeps freed pages for a while
        // by itself and never reads this setting.
        mallopt(M_TOP_PAD, 16 << 20);
#endif
        auto* threads = new QThreadPool;
        threads->setExpiryTimeout(-1);
        threads->setMaxThreadCount(MAX_RUNNING);
        return threads;
    }();
    return *p;
}

}  // namespace

// Whether the read's work has begun, between the pool's thread and the
// read's: whoever moves it out of Queued first decides. The runnable is
// alive while the state is Queued (the pool deletes it only after it has
// run, and it runs only past the move to Running), so the read may look
// for it in the pool's queue without taking another job's by mistake.
struct FileRead::Job {
    enum State { Queued, Running, Taken };
    std::atomic<int> state{Queued};
    QRunnable* runnable = nullptr;
};

namespace testing {
void set_slow(std::chrono::milliseconds ms) { slow_ms = ms.count(); }
void hold_reads(bool h) { held = h; }
void hold_reads_until(std::filesystem::path file, Left left, Reached reached) {
    auto g = file.empty() ? nullptr
                          : std::make_shared<const Gate>(Gate{std::move(file), std::move(left), std::move(reached)});
    const std::lock_guard lock(gate_mutex);
    gate = std::move(g);
}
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

QString FileRead::name() const { return QString::fromStdString(path_utf8::utf8_path(path_.filename())); }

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
    job_ = std::make_shared<Job>();
    job_->runnable = QRunnable::create(crash::guarded([this, job = job_, control = control_, work = std::move(work_),
                                                       total, done, read = path_]() mutable {
        // Taken off the queue after this thread had picked it up: the read
        // has ended already and may be gone.
        if (int queued = Job::Queued; !job->state.compare_exchange_strong(queued, Job::Running)) return;
        End end = End::Done;
        QString error;
        std::exception_ptr failure;
        throw_trace::Trace trace;
        {
            read_progress::Scope scope(*control, total);
            try {
                slow_down(read);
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
    pool().start(job_->runnable);
}

void FileRead::stop() {
    control_->stop();
    if (!take_off_queue()) return;
    // Its end comes as any read's does, on a later turn of the event loop
    // (dropped when the read is destroyed first).
    QMetaObject::invokeMethod(
        this, [this] { finished(End::Stopped, {}); }, Qt::QueuedConnection);
}

bool FileRead::take_off_queue() {
    if (!job_) return false;
    if (int queued = Job::Queued; !job_->state.compare_exchange_strong(queued, Job::Taken)) return false;
    // Still in the queue: taken out and deleted here. Otherwise a thread has
    // just picked it up; it sees Taken and runs nothing.
    if (pool().tryTake(job_->runnable)) delete job_->runnable;
    job_->runnable = nullptr;
    // Nothing of it will run that the read should wait for.
    done_ = {};
    return true;
}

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
    if (const std::shared_ptr<const Gate> g = current_gate(); g && g->reached) g->reached(path_);
    if (on_end) on_end(end, error);
}

}  // namespace vm::reading
