#include "core/services/parallel.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace vm::parallel {

std::size_t processors() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace detail {

namespace {

// Takes the job's ranges one by one until none is left.
void take(Job& job) {
    for (;;) {
        const std::size_t k = job.next.fetch_add(1, std::memory_order_relaxed);
        if (k >= job.ranges) return;
        const std::size_t b = k * job.step;
        job.call(job.f, b, std::min(job.n, b + job.step));
    }
}

// Threads that wait for split loops, one fewer than the processors. They
// live as long as the process: the pool is never destroyed, so no thread is
// stopped while a loop of a static's destructor might still split.
class Pool {
public:
    explicit Pool(std::size_t threads) {
        threads_.reserve(threads);
        for (std::size_t i = 0; i < threads; ++i) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        for (std::thread& t : threads_) t.detach();
    }

    void run(Job& job) {
        if (threads_.empty()) {
            take(job);
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(&job);
        }
        const std::size_t wake = std::min(job.ranges - 1, threads_.size());
        for (std::size_t i = 0; i < wake; ++i) work_.notify_one();
        take(job);
        std::unique_lock lock(mutex_);
        retire(&job);
        done_.wait(lock, [&] { return job.users == 0; });
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return !jobs_.empty(); });
            Job* job = jobs_.front();
            ++job->users;
            lock.unlock();
            take(*job);
            lock.lock();
            retire(job);
            if (--job->users == 0) done_.notify_all();
        }
    }

    // Every range of the job is taken: no thread joins it any more.
    void retire(Job* job) {
        const auto it = std::find(jobs_.begin(), jobs_.end(), job);
        if (it != jobs_.end()) jobs_.erase(it);
    }

    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<Job*> jobs_;
    std::vector<std::thread> threads_;
};

}  // namespace

void run(Job& job) {
    static Pool* const pool = new Pool(processors() - 1);
    pool->run(job);
}

}  // namespace detail
}  // namespace vm::parallel
