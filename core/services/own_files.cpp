#include "core/services/own_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the macros
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vm::own_files {

namespace fs = std::filesystem;

namespace {

// The files whose last write failed.
struct Outcome {
    std::mutex lock;
    std::vector<fs::path> failed;
};

Outcome& outcome() {
    static Outcome o;
    return o;
}

#ifdef _WIN32
// Windows has no FIFOs in the file system; a device name is refused by
// the regular-file test.
int open_regular(const fs::path& p, int flags) {
    std::error_code ec;
    if (fs::exists(p, ec) && !fs::is_regular_file(p, ec)) return -1;
    return ::_wopen(p.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const int n = ::_write(fd, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30)));
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}
int close_fd(int fd) { return ::_close(fd); }
constexpr int kAppend = _O_WRONLY | _O_APPEND | _O_CREAT;
constexpr int kRewrite = _O_WRONLY | _O_TRUNC | _O_CREAT;
constexpr int kRead = _O_RDONLY;
#else
// Opened without waiting (a FIFO without a reader refuses at once instead
// of waiting for one), then kept only when it is a regular file.
int open_regular(const fs::path& p, int flags) {
    int fd = -1;
    do {
        fd = ::open(p.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}
int close_fd(int fd) { return ::close(fd); }
constexpr int kAppend = O_WRONLY | O_APPEND | O_CREAT;
constexpr int kRewrite = O_WRONLY | O_CREAT;
constexpr int kRead = O_RDONLY;
#endif

bool write_file(const fs::path& p, std::string_view bytes, int flags, bool truncate) {
    const int fd = open_regular(p, flags);
    bool ok = fd >= 0;
#ifndef _WIN32
    // Cut only once it is known to be a regular file (O_TRUNC would act on
    // whatever the name holds).
    if (ok && truncate) ok = ::ftruncate(fd, 0) == 0;
#else
    (void)truncate;
#endif
    if (ok) ok = write_all(fd, bytes);
    if (fd >= 0 && close_fd(fd) != 0) ok = false;
    report(ok, p);
    return ok;
}

}  // namespace

int open_append(const fs::path& p) { return open_regular(p, kAppend); }

int open_read(const fs::path& p) { return open_regular(p, kRead); }

bool append(const fs::path& p, std::string_view bytes) { return write_file(p, bytes, kAppend, false); }

bool rewrite(const fs::path& p, std::string_view bytes) { return write_file(p, bytes, kRewrite, true); }

std::optional<std::string> read_regular(const fs::path& p, std::uintmax_t max_bytes, bool tail) {
    const int fd = open_regular(p, kRead);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> out;
#ifdef _WIN32
    const long long size = ::_lseeki64(fd, 0, SEEK_END);
    auto seek = [fd](long long at) { return ::_lseeki64(fd, at, SEEK_SET) == at; };
    auto read_some = [fd](char* b, std::size_t n) {
        return static_cast<long long>(::_read(fd, b, static_cast<unsigned>(n)));
    };
#else
    struct stat st {};
    const long long size = ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    auto seek = [fd](long long at) { return ::lseek(fd, static_cast<off_t>(at), SEEK_SET) == at; };
    auto read_some = [fd](char* b, std::size_t n) { return static_cast<long long>(::read(fd, b, n)); };
#endif
    if (size >= 0 && (tail || static_cast<std::uintmax_t>(size) <= max_bytes)) {
        const long long want =
            std::min<long long>(size, static_cast<long long>(std::min<std::uintmax_t>(max_bytes, INT64_MAX)));
        std::string bytes(static_cast<std::size_t>(want), '\0');
        if (seek(size - want)) {
            std::size_t got = 0;
            while (got < bytes.size()) {
                const long long n = read_some(bytes.data() + got, bytes.size() - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            bytes.resize(got);
            out = std::move(bytes);
        }
    }
    close_fd(fd);
    return out;
}

void report(bool written, const fs::path& file) {
    Outcome& o = outcome();
    const std::lock_guard g(o.lock);
    const auto at = std::find(o.failed.begin(), o.failed.end(), file);
    if (written && at != o.failed.end()) o.failed.erase(at);
    if (!written && at == o.failed.end()) o.failed.push_back(file);
}

std::string unwritable_note() {
    Outcome& o = outcome();
    const std::lock_guard g(o.lock);
    if (o.failed.empty()) return {};
    const std::u8string folder = o.failed.front().parent_path().u8string();
    return "Folder danych „" + std::string(folder.begin(), folder.end()) +
           "” nie przyjmuje zapisu (tylko do odczytu, pełny dysk albo coś innego w miejscu pliku) — dziennik, "
           "lista ostatnich plików i plik awarii nie są zapisywane.";
}

}  // namespace vm::own_files
