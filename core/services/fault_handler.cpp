#include "core/services/fault_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <execinfo.h>

#include "core/services/errlog.h"
#include "core/services/own_files.h"

namespace vm::fault_handler {

namespace {

// Everything the handlers touch is set up before they can run and is plain
// data: at a crash the heap and every lock may be broken, so the handlers
// call only system calls and the unwinder.
int crash_fd = -1;
int dump_signal = 0;
std::atomic<long> dump_target{0};   // the thread asked to write its stack
std::atomic<bool> dump_done{false};
std::atomic<long> crashing{0};      // the thread writing the report
bool enable_answer = false;
std::once_flag enable_once;

constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t ALT_STACK_SIZE = 64 * 1024;
alignas(16) char first_alt_stack[ALT_STACK_SIZE];

long this_tid() { return long(::syscall(SYS_gettid)); }

void put(std::string_view s) {
    while (!s.empty()) {
        const ssize_t n = ::write(crash_fd, s.data(), s.size());
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        s.remove_prefix(std::size_t(n));
    }
}

// Numbers are written with std::to_chars into a buffer on the stack (the
// primitive core/geom/num.h sits on): its string helpers allocate, which a
// signal handler must not.
void put_int(long v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    put(std::string_view(buf, std::size_t(r.ptr - buf)));
}

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        default: return "?";
    }
}

// "/proc/self/task/<tid>/comm" read into buf, without its line feed.
std::string_view thread_name(long tid, char* buf, std::size_t size) {
    char path[64] = "/proc/self/task/";
    std::size_t at = std::strlen(path);
    at = std::size_t(std::to_chars(path + at, path + sizeof path - 8, tid).ptr - path);
    std::memcpy(path + at, "/comm", 6);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    ssize_t n = ::read(fd, buf, size);
    ::close(fd);
    if (n <= 0) return {};
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\0')) --n;
    return std::string_view(buf, std::size_t(n));
}

void put_thread_heading(long tid, std::string_view tail) {
    char name[64];
    put("Wątek ");
    put_int(tid);
    const std::string_view n = thread_name(tid, name, sizeof name);
    if (!n.empty()) {
        put(" „");
        put(n);
        put("”");
    }
    put(tail);
}

void put_own_stack() {
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, crash_fd);
    put("\n");
}

void on_dump(int, siginfo_t*, void*) {
    const int saved = errno;
    const long me = this_tid();
    if (dump_target.load() == me) {
        put_thread_heading(me, ":\n");
        put_own_stack();
        dump_done.store(true);
    }
    errno = saved;
}

void sleep_ms(long ms) {
    timespec ts{0, ms * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Asks each other thread in turn to write its own stack; a thread that does
// not answer within half a second (it blocks the signal, or hangs in the
// kernel) is named and left out.
void dump_other_threads(long me) {
    const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    const long pid = long(::getpid());
    alignas(8) char buf[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
        if (n <= 0) break;
        for (long off = 0; off < n;) {
            // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name
            unsigned short reclen = 0;
            std::memcpy(&reclen, buf + off + 16, sizeof reclen);
            const char* name = buf + off + 19;
            off += reclen;
            long tid = 0;
            const auto r = std::from_chars(name, name + std::strlen(name), tid);
            if (r.ec != std::errc() || tid == me || tid <= 0) continue;
            dump_done.store(false);
            dump_target.store(tid);
            if (::syscall(SYS_tgkill, pid, tid, dump_signal) != 0) continue;
            int waited = 0;
            while (!dump_done.load() && waited < 500) {
                sleep_ms(1);
                ++waited;
            }
            dump_target.store(0);
            if (!dump_done.load()) put_thread_heading(tid, ": nie odpowiedział\n\n");
        }
    }
    ::close(dir);
}

void on_fatal(int sig, siginfo_t*, void*) {
    const long me = this_tid();
    long nobody = 0;
    if (!crashing.compare_exchange_strong(nobody, me)) {
        // Another thread is writing the report and will end the process.
        for (;;) ::pause();
    }
    put("Awaria: sygnał ");
    put_int(sig);
    put(" (");
    put(signal_name(sig));
    put(")\n");
    put_thread_heading(me, " — tu wystąpiła awaria:\n");
    put_own_stack();
    dump_other_threads(me);
    ::fsync(crash_fd);
    // The handler was reset on entry (SA_RESETHAND): the signal, raised again,
    // ends the process as it would have without us once this handler returns.
    ::raise(sig);
}

bool set_alt_stack(void* mem) {
    stack_t cur{};
    if (::sigaltstack(nullptr, &cur) == 0 && !(cur.ss_flags & SS_DISABLE)) return false;
    stack_t st{};
    st.ss_sp = mem;
    st.ss_size = ALT_STACK_SIZE;
    return ::sigaltstack(&st, nullptr) == 0;
}

bool do_enable(const std::filesystem::path& crash_file, std::string_view description) {
    // Only a regular file, never waiting on its open: a FIFO in its place
    // would hang the start (own_files.h).
    const int fd = own_files::open_append(crash_file);
    if (fd < 0) {
        own_files::report(false, crash_file);
        return false;
    }
    const std::string line = "\n--- " + errlog::timestamp_now() + "  " + std::string(description) + "\n";
    if (::write(fd, line.data(), line.size()) != ssize_t(line.size()) || ::fsync(fd) != 0) {
        ::close(fd);
        own_files::report(false, crash_file);
        return false;
    }
    own_files::report(true, crash_file);
    crash_fd = fd;
    // The unwinder is loaded now, not at the crash.
    void* warm[2];
    (void)::backtrace(warm, 2);
    set_alt_stack(first_alt_stack);
    dump_signal = SIGRTMIN + 3;
    struct sigaction dump{};
    dump.sa_sigaction = on_dump;
    dump.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&dump.sa_mask);
    ::sigaction(dump_signal, &dump, nullptr);
    struct sigaction fatal{};
    fatal.sa_sigaction = on_fatal;
    fatal.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&fatal.sa_mask);
    for (int sig : FATAL_SIGNALS) ::sigaction(sig, &fatal, nullptr);
    return true;
}

}  // namespace

bool enable(const std::filesystem::path& crash_file, std::string_view description) {
    std::call_once(enable_once, [&] { enable_answer = do_enable(crash_file, description); });
    return enable_answer;
}

bool enabled() { return crash_fd >= 0; }

ThreadAltStack::ThreadAltStack() {
    void* mem = std::malloc(ALT_STACK_SIZE);
    if (mem && set_alt_stack(mem)) mem_ = mem;
    else std::free(mem);
}

ThreadAltStack::~ThreadAltStack() {
    if (!mem_) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    std::free(mem_);
}

}  // namespace vm::fault_handler
