// The one safe-save routine (core/services/backup.h).
#include "core/services/backup.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>

#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "core/services/backup_keep.h"
#include "core/services/path_utf8.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the macros
#endif
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vm::backup {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- the test seam

std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}

testing::FaultHook& hook_slot() {
    static testing::FaultHook h;
    return h;
}

// Pauses of the seam on this thread (HookPause).
thread_local int hook_pauses = 0;

int fault(testing::Step step, std::uint64_t written) {
    if (hook_pauses > 0) return 0;
    testing::FaultHook h;
    {
        const std::lock_guard<std::mutex> lock(hook_mutex());
        h = hook_slot();
    }
    return h ? h(step, written) : 0;
}

// ---------------------------------------------------------------- messages

std::string message(const fs::path& target, std::string_view reason) {
    return "Nie można zapisać pliku „" + path_utf8::utf8_path(target) + "”: " + std::string(reason) + ".";
}

// What the system's error number says, in the user's words; empty for an
// error that tells nothing more than the step that failed.
std::string os_reason(SaveFailure kind, int err, const fs::path& target) {
    // A folder in the temporary file's place says nothing of the target.
    const bool at_target = kind != SaveFailure::Create;
#ifdef _WIN32
    switch (err) {
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE: return "folder „" + path_utf8::utf8_path(target.parent_path()) + "” nie istnieje";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "brak miejsca na dysku";
        case ERROR_FILE_TOO_LARGE: return "plik przekracza dopuszczalny rozmiar";
        case ERROR_ACCESS_DENIED: return "brak uprawnień do zapisu w folderze";
        case ERROR_DIRECTORY: return at_target ? "w miejscu pliku jest folder" : "";
        case ERROR_WRITE_PROTECT: return "dysk jest tylko do odczytu";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return "plik jest otwarty w innym programie";
        default: return {};
    }
#else
    switch (err) {
        case ENOENT:
        case ENOTDIR: return "folder „" + path_utf8::utf8_path(target.parent_path()) + "” nie istnieje";
        case ENOSPC:
        case EDQUOT: return "brak miejsca na dysku";
        // The process's file-size limit (ulimit -f) or the file system's
        // largest file: the disk may have room to spare.
        case EFBIG: return "plik przekracza dopuszczalny rozmiar";
        case EISDIR: return at_target ? "w miejscu pliku jest folder" : "";
        case EACCES:
        case EPERM: return "brak uprawnień do zapisu w folderze";
        case EROFS: return "dysk jest tylko do odczytu";
        case ELOOP: return "ścieżka prowadzi przez pętlę dowiązań symbolicznych";
        case ENAMETOOLONG: return "nazwa pliku jest zbyt długa";
        case EBUSY:
        case ETXTBSY: return "plik jest otwarty w innym programie";
        default: return {};
    }
#endif
}

// What the system said, else the step's own words; `explained` tells which.
std::string reason_of(SaveFailure kind, int err, const fs::path& target, bool& explained) {
    std::string reason = os_reason(kind, err, target);
    explained = !reason.empty();
    if (!explained) {
        switch (kind) {
            case SaveFailure::ReadOnly: reason = "plik jest tylko do odczytu"; break;
            case SaveFailure::Create: reason = "nie można utworzyć pliku tymczasowego w folderze"; break;
            case SaveFailure::Write: reason = "błąd zapisu (brak miejsca na dysku?)"; break;
            case SaveFailure::Replace: reason = "nie można zastąpić pliku docelowego"; break;
            case SaveFailure::Changed: reason = "plik zmienił się na dysku w trakcie zapisu"; break;
        }
    }
    return reason;
}

[[noreturn]] void fail(SaveFailure kind, int err, const fs::path& target) {
    bool explained = false;
    const std::string reason = reason_of(kind, err, target, explained);
    throw SaveError(kind, err, message(target, reason), reason, explained);
}

// The last look before the target is replaced: still the file the caller
// agreed to replace (SaveOptions::expect), else nothing is put in place.
void check_expected(const fs::path& target, const fs::path& real, const SaveOptions& options) {
    if (options.expect && expect_as_now(real) != *options.expect) fail(SaveFailure::Changed, 0, target);
}

// ---------------------------------------------------------------- the file system

#ifdef _WIN32
using Fd = HANDLE;
const Fd NO_FD = INVALID_HANDLE_VALUE;

int last_error() { return static_cast<int>(::GetLastError()); }
bool is_permission(int e) { return e == ERROR_ACCESS_DENIED; }

// The file is opened without sharing for deletion by others, which is the
// lock: a temporary file nobody has open can be deleted, one being written
// cannot.
Fd open_for_write(const fs::path& p, bool create) {
    return ::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}
bool truncate_to(Fd f, std::uint64_t n) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(n);
    return ::SetFilePointerEx(f, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(f);
}
bool write_at(Fd f, std::uint64_t offset, const char* p, std::size_t n, int& err) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(f, at, nullptr, FILE_BEGIN)) return err = last_error(), false;
    while (n > 0) {
        DWORD done = 0;
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
        if (!::WriteFile(f, p, part, &done, nullptr) || done == 0) return err = last_error(), false;
        p += done;
        n -= done;
    }
    return true;
}
bool sync(Fd f) { return ::FlushFileBuffers(f) != 0; }
void close_fd(Fd f) { ::CloseHandle(f); }
bool replace(const fs::path& from, const fs::path& to, int& err) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    err = last_error();
    return false;
}
void sync_folder(const fs::path&) {}
bool reserve(Fd, std::uint64_t, int&) { return true; }
bool has_size(Fd f, std::uint64_t n, int& err) {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(f, &size)) return err = last_error(), false;
    return static_cast<std::uint64_t>(size.QuadPart) == n;
}
// A temporary file still being written is open and cannot be deleted.
void remove_unheld(const fs::path& p) { ::DeleteFileW(p.c_str()); }
struct OldFile {
    bool exists = false;
    bool regular = false;
    bool read_only = false;
};
OldFile examine(const fs::path& p) {
    OldFile o;
    const DWORD a = ::GetFileAttributesW(p.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return o;
    o.exists = true;
    o.regular = (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
    o.read_only = (a & FILE_ATTRIBUTE_READONLY) != 0;
    return o;
}
void keep_mode(Fd, const OldFile&) {}
// Opened without sharing for deletion, the file is locked as it is made.
Fd open_locked(const fs::path& p, int& err) {
    const Fd fd = open_for_write(p, true);
    if (fd == NO_FD) err = last_error();
    return fd;
}
std::string pid_text() { return num::int_text(static_cast<long long>(::_getpid())); }
#else
using Fd = int;
constexpr Fd NO_FD = -1;

int last_error() { return errno; }
bool is_permission(int e) { return e == EACCES || e == EPERM; }

Fd open_for_write(const fs::path& p, bool create) {
    for (;;) {
        const int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}
bool truncate_to(Fd f, std::uint64_t n) { return ::ftruncate(f, static_cast<off_t>(n)) == 0; }
bool write_at(Fd f, std::uint64_t offset, const char* p, std::size_t n, int& err) {
    while (n > 0) {
        const ssize_t done = ::pwrite(f, p, std::min<std::size_t>(n, 1u << 30), static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            err = done < 0 ? errno : ENOSPC;
            return false;
        }
        p += done;
        n -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return true;
}
bool sync(Fd f) { return ::fsync(f) == 0; }
void close_fd(Fd f) { ::close(f); }
bool replace(const fs::path& from, const fs::path& to, int& err) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    err = errno;
    return false;
}
// The rename itself reaches the disk only with its folder.
void sync_folder(const fs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
// Claims the whole size on the disk before the old content is overwritten,
// so a full disk is found while the old file is still whole. The file keeps
// its length meanwhile: a file grown with zeros ahead of its content would
// be a damaged drawing, should the save die before writing. File systems
// that cannot reserve are written without.
bool reserve(Fd f, std::uint64_t n, int& err) {
    if (n == 0) return true;
#ifdef FALLOC_FL_KEEP_SIZE
    const int e = ::fallocate(f, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(n)) == 0 ? 0 : errno;
#else
    const int e = 0;  // posix_fallocate would grow the file ahead of its content
#endif
    if (e == 0 || e == EOPNOTSUPP || e == EINVAL || e == ENOSYS) return true;
    err = e;
    return false;
}
// Whether the file holds exactly n bytes: what the one write and the cut
// should have left.
bool has_size(Fd f, std::uint64_t n, int& err) {
    struct stat st{};
    if (::fstat(f, &st) != 0) return err = errno, false;
    return static_cast<std::uint64_t>(st.st_size) == n;
}
// A temporary file is locked by the process writing it; one that can be
// locked was left by a save that died, and is removed when the path still
// names the file that was locked.
void remove_unheld(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat held {};
    struct stat now {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(p.c_str(), &now) == 0 && now.st_ino == held.st_ino && now.st_dev == held.st_dev)
        ::unlink(p.c_str());
    ::close(fd);
}
struct OldFile {
    bool exists = false;
    bool regular = false;
    bool read_only = false;
    struct stat st{};
};
// Read-only: the user may not write it, or no one may (a file without write
// permission is read-only for the superuser too, as it is on Windows).
OldFile examine(const fs::path& p) {
    OldFile o;
    if (::stat(p.c_str(), &o.st) != 0) return o;
    o.exists = true;
    o.regular = S_ISREG(o.st.st_mode);
    o.read_only = o.regular && ((o.st.st_mode & 0222) == 0 || (::access(p.c_str(), W_OK) != 0 && errno != EROFS));
    return o;
}
void keep_mode(Fd f, const OldFile& old) {
    if (!old.regular) return;
    [[maybe_unused]] const int owner = ::fchown(f, old.st.st_uid, old.st.st_gid);  // may be refused: then ours
    ::fchmod(f, old.st.st_mode & 07777);
}
// Makes (or opens) the temporary file and locks it. Between the open and the
// lock another process's save may take the file for one a killed save left
// (it is unlocked then) and delete it: the lock is then held while that
// process deletes, or on a file no name leads to any more. So a lock that
// is refused for a moment is tried again, and one taken is kept only while
// the path still names the file locked; otherwise the file is made anew.
// Another save of this very file (the same process id) keeps its lock: the
// attempts end and the save fails.
Fd open_locked(const fs::path& p, int& err) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const Fd fd = open_for_write(p, true);
        if (fd == NO_FD) {
            err = last_error();
            return NO_FD;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            err = last_error();
            ::close(fd);
            ::usleep(1000);
            continue;
        }
        struct stat held {};
        struct stat now {};
        if (::fstat(fd, &held) == 0 && ::lstat(p.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
            held.st_dev == now.st_dev)
            return fd;
        ::close(fd);
    }
    if (err == 0) err = EWOULDBLOCK;
    return NO_FD;
}
std::string pid_text() { return num::int_text(static_cast<long long>(::getpid())); }
#endif

constexpr std::string_view TEMP_EXT = ".tmp";

// FNV-1a of a name's bytes: the same number for the same name in every
// process and build, which the temporary names of killed saves rely on.
std::uint64_t name_hash(std::string_view s) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

void remove_stale(const fs::path& target) {
    const std::string target_name = path_utf8::utf8_path(target.filename());
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (is_temp_name_of(path_utf8::utf8_path(it->path().filename()), target_name)) remove_unheld(it->path());
}

// The file a symbolic link names (links of links followed), so that the
// new content lands where the link points and the link itself stays.
fs::path resolve_links(const fs::path& target) {
    fs::path p = target;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        const fs::path link = fs::read_symlink(p, ec);
        if (ec) break;
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    return p;
}

// Writes through a buffer, checking each write; the offset counts what
// reached the file.
class FileSink final : public Sink {
public:
    FileSink(Fd fd, const fs::path& target) : fd_(fd), target_(target) { buf_.reserve(CHUNK); }
    void write(std::string_view bytes) override {
        if (buf_.size() + bytes.size() <= CHUNK) {
            buf_.append(bytes);
            return;
        }
        flush();
        if (bytes.size() >= CHUNK) put(bytes.data(), bytes.size());
        else buf_.append(bytes);
    }
    void flush() {
        put(buf_.data(), buf_.size());
        buf_.clear();
    }
    std::uint64_t written() const { return written_; }

private:
    static constexpr std::size_t CHUNK = 1u << 20;
    Fd fd_;
    const fs::path& target_;
    std::string buf_;
    std::uint64_t written_ = 0;

    void put(const char* p, std::size_t n) {
        if (n == 0) return;
        int err = fault(testing::Step::Write, written_);
        if (err == 0 && !write_at(fd_, written_, p, n, err) && err == 0) err = EIO;
        if (err != 0) fail(SaveFailure::Write, err, target_);
        written_ += n;
    }
};

class StringSink final : public Sink {
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// Overwrites the open file with `bytes`: one write, the rest of a longer old
// content cut off, a flush to the disk and a check that the file holds
// exactly those bytes. `touched` tells whether the old content may have
// changed. The test seam's steps: Write before the write, Sync before the
// flush.
bool overwrite(Fd fd, std::string_view bytes, int& err, bool& touched) {
    const std::uint64_t n = bytes.size();
    err = fault(testing::Step::Write, 0);
    bool ok = err == 0 && reserve(fd, n, err);
    touched = ok;
    ok = ok && write_at(fd, 0, bytes.data(), bytes.size(), err) && truncate_to(fd, n);
    if (ok) {
        err = fault(testing::Step::Sync, n);
        ok = err == 0 && sync(fd) && has_size(fd, n, err);
    }
    if (!ok && err == 0) err = last_error();
    if (!ok && err == 0) err = EIO;
    return ok;
}

// The permission fallback: the complete content is known before the target
// is opened, and the old content is kept in the autosave folder (where the
// recovery finds it should this process die mid-way) before it is
// overwritten. A write that fails puts the old content back.
SaveResult write_direct(const fs::path& target, const fs::path& real, const Producer& produce,
                        const SaveOptions& options) {
    StringSink mem;
    produce(mem);
    check_expected(target, real, options);
    const Fd fd = open_for_write(real, true);
    int err = 0;
    if (fd == NO_FD) {
        err = last_error();
        const std::string reason = "brak uprawnień do zapisu w folderze ani do pliku";
        throw SaveError(SaveFailure::Create, err, message(target, reason), reason, true);
    }
    KeptContent kept = KeptContent::keep(target, real);
    if (kept.state() == KeptContent::State::Failed) {
        close_fd(fd);
        const std::string reason =
            "folder nie pozwala tworzyć nowych plików, a poprzedniej treści pliku nie udało się zachować w folderze "
            "autozapisu, więc nie zapisano go wprost";
        throw SaveError(SaveFailure::Create, 0, message(target, reason), reason);
    }
    bool touched = false;
    if (overwrite(fd, mem.text, err, touched)) {
        close_fd(fd);
        kept.done();
        return SaveResult{mem.text.size(), true};
    }
    // The old content back in place (an empty one when there was none).
    bool restored = !touched;
    if (touched) {
        const std::optional<std::string> old =
            kept.state() == KeptContent::State::Kept ? kept.old_bytes() : std::optional<std::string>(std::string());
        int again = 0;
        restored = old && overwrite(fd, *old, again, touched);
    }
    close_fd(fd);
    if (restored || kept.state() != KeptContent::State::Kept) {
        kept.done();
        fail(SaveFailure::Write, err, target);
    }
    bool explained = false;
    const std::string reason = reason_of(SaveFailure::Write, err, target, explained) +
                               "; poprzednia treść pliku jest zachowana w „" + path_utf8::utf8_path(kept.copy()) +
                               "” i zostanie zaproponowana do przywrócenia";
    throw SaveError(SaveFailure::Write, err, message(target, reason), reason, explained);
}

}  // namespace

HookPause::HookPause() { ++hook_pauses; }
HookPause::~HookPause() { --hook_pauses; }

namespace testing {
void set_fault_hook(FaultHook hook) {
    const std::lock_guard<std::mutex> lock(hook_mutex());
    hook_slot() = std::move(hook);
}
}  // namespace testing

bool SaveError::held_elsewhere() const {
#ifdef _WIN32
    return os_error_ == ERROR_SHARING_VIOLATION || os_error_ == ERROR_LOCK_VIOLATION;
#else
    return os_error_ == EBUSY || os_error_ == ETXTBSY;
#endif
}

std::optional<std::string_view> temp_pid(std::string_view name) {
    if (!name.starts_with('~') || !name.ends_with(TEMP_EXT)) return std::nullopt;
    name.remove_suffix(TEMP_EXT.size());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return std::nullopt;
    const std::string_view pid = name.substr(dot + 1);
    if (!std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return pid;
}

void remove_unheld_temp(const fs::path& p) { remove_unheld(p); }

std::string temp_name(std::string_view target_name, std::string_view pid) {
    const std::string tail = "." + std::string(pid) + std::string(TEMP_EXT);
    if (1 + target_name.size() + tail.size() <= MAX_NAME_BYTES) return "~" + std::string(target_name) + tail;
    // The number after the cut tells long names with the same start apart.
    const std::string tag = "." + num::int_text(static_cast<long long>(name_hash(target_name) >> 1));
    const std::size_t fixed = 1 + tag.size() + tail.size();
    const std::size_t room = MAX_NAME_BYTES > fixed ? MAX_NAME_BYTES - fixed : 0;
    return "~" + std::string(utf8::head_bytes(target_name, room)) + tag + tail;
}

bool is_temp_name_of(std::string_view name, std::string_view target_name) {
    const std::optional<std::string_view> pid = temp_pid(name);
    return pid && temp_name(target_name, *pid) == name;
}

void remove_stale_temps(const fs::path& target) { remove_stale(target); }

fs::path temp_path(const fs::path& target) {
    return target.parent_path() / path_utf8::fs_path(temp_name(path_utf8::utf8_path(target.filename()), pid_text()));
}

SaveResult safe_write(const fs::path& target, const Producer& produce, const SaveOptions& options) {
    const fs::path real = resolve_links(target);
    const OldFile old = examine(real);
    if (old.read_only) fail(SaveFailure::ReadOnly, 0, target);

    const fs::path temp = options.temp ? *options.temp : temp_path(real);
    if (!options.temp) remove_stale(real);

    int err = fault(testing::Step::Create, 0);
    const Fd fd = err ? NO_FD : open_locked(temp, err);
    if (fd == NO_FD) {
        if (options.direct_when_refused && is_permission(err)) return write_direct(target, real, produce, options);
        fail(SaveFailure::Create, err, target);
    }
    bool open = true;
    const auto close_now = [&] {
        if (open) close_fd(fd);
        open = false;
    };
    SaveResult result;
    try {
        if (!truncate_to(fd, 0)) fail(SaveFailure::Create, last_error(), target);
        keep_mode(fd, old);
        FileSink sink(fd, target);
        produce(sink);
        sink.flush();
        result.bytes = sink.written();
        err = fault(testing::Step::Sync, result.bytes);
        if (err == 0 && options.durable && !sync(fd)) err = last_error();
        if (err != 0) fail(SaveFailure::Write, err, target);
#ifdef _WIN32
        close_now();  // Windows renames no open file
#endif
        err = fault(testing::Step::Replace, result.bytes);
        if (err == 0) check_expected(target, real, options);
        if (err == 0 && !replace(temp, real, err) && err == 0) err = EIO;
        if (err != 0) fail(SaveFailure::Replace, err, target);
    } catch (...) {
        close_now();
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
    // Held until after the rename, so that no other save takes the file for
    // a stale one meanwhile.
    close_now();
    if (options.durable) sync_folder(real.parent_path());
    return result;
}

SaveResult safe_write(const fs::path& target, std::string_view bytes, const SaveOptions& options) {
    return safe_write(target, [bytes](Sink& s) { s.write(bytes); }, options);
}

}  // namespace vm::backup
