// .bak copies, session locks and the autosave folder (core/services/backup.h).
#include "core/services/backup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iterator>
#include <map>
#include <new>
#include <stdexcept>
#include <system_error>

#include "core/geom/num.h"
#include "core/services/backup_keep.h"
#include "core/services/errlog.h"
#include "core/services/own_files.h"
#include "core/services/path_json.h"
#include "core/services/path_utf8.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the macros
#endif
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

// An autosave description is a few hundred bytes; anything far larger is not
// ours and is not read into memory.
constexpr std::uintmax_t MAX_DESCRIPTION_BYTES = 1u << 20;
constexpr int MAX_DESCRIPTION_DEPTH = 16;
// No drawing holds more objects than this; a larger count in a description
// was not written by the program.
constexpr long long MAX_OBJECTS = 1'000'000'000;

long long process_id() {
#ifdef _WIN32
    return static_cast<long long>(::_getpid());
#else
    return static_cast<long long>(::getpid());
#endif
}

std::tm local_time(std::time_t t) {
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return tm;
}

std::string two(int v) {
    std::string s = num::int_text(v);
    return s.size() < 2 ? "0" + s : s;
}

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool is_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string file_name(const fs::path& p) { return path_utf8::utf8_path(p.filename()); }

// Names in the autosave folder in name order; empty when it cannot be listed.
std::vector<std::string> folder_names(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) names.push_back(file_name(it->path()));
    std::sort(names.begin(), names.end());
    return names;
}

// Only a regular file, never waiting on its open (own_files.h).
std::optional<std::string> read_small(const fs::path& p) { return own_files::read_regular(p, MAX_DESCRIPTION_BYTES); }

bool same_file_name(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    std::string x = path_utf8::utf8_path(fs::absolute(a, ec).lexically_normal());
    std::string y = path_utf8::utf8_path(fs::absolute(b, ec).lexically_normal());
#ifdef _WIN32
    for (std::string* s : {&x, &y})
        for (char& c : *s) {
            if (c == '/') c = '\\';
            else if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        }
#endif
    return x == y;
}

// The source's access and modification times onto the copy.
void copy_times(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    std::error_code ec;
    const auto t = fs::last_write_time(from, ec);
    if (!ec) fs::last_write_time(to, t, ec);
    if (ec) throw fs::filesystem_error("czas pliku", from, to, ec);
#else
    struct stat st{};
    if (::stat(from.c_str(), &st) != 0 || ::utimensat(AT_FDCWD, to.c_str(), std::array<timespec, 2>{st.st_atim, st.st_mtim}.data(), 0) != 0)
        throw fs::filesystem_error("czas pliku", from, to, std::error_code(errno, std::generic_category()));
#endif
}

bool flag_of(const Entry& e, const char* key) {
    const auto it = e.find(key);
    return it != e.end() && it->is_boolean() && it->get<bool>();
}

// A number of the description; 0 when missing, and held to what a time or
// a count can be, since the file may have been edited.
double number_of(const Entry& e, const char* key) {
    const auto it = e.find(key);
    if (it == e.end() || !it->is_number()) return 0.0;
    const double v = it->get<double>();
    return v == v ? std::clamp(v, -1e15, 1e15) : 0.0;
}

// The description's object count: 0 when missing, none when it is no count
// a drawing can have (negative, fractional, past any drawing), since the
// file may have been edited.
std::optional<long long> object_count(const Entry& e) {
    const auto it = e.find("objects");
    if (it == e.end()) return 0;
    if (!it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!(v >= 0.0 && v <= double(MAX_OBJECTS)) || v != std::floor(v)) return std::nullopt;
    return static_cast<long long>(v);
}

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// The modification time of a file in seconds since the epoch; none when the
// file cannot be examined. Converted by the file clock's own rule, not by
// reading two clocks' "now" one after the other.
std::optional<double> mtime_seconds(const fs::path& p) {
    std::error_code ec;
    const auto mtime = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    return std::chrono::duration<double>(std::chrono::file_clock::to_sys(mtime).time_since_epoch()).count();
}

// Whether the file at `used` was changed more than a second after the copy
// was made: the two files' times compared as the file system keeps them;
// the description's time stands in for a copy whose file cannot be examined.
// None when `used` cannot be examined.
std::optional<bool> newer_than_copy(const fs::path& used, const Entry& entry, double time) {
    std::error_code ec;
    const auto t = fs::last_write_time(used, ec);
    if (ec) return std::nullopt;
    if (const std::string dxf = entry_text(entry, "_dxf"); !dxf.empty()) {
        const auto copy = fs::last_write_time(path_utf8::fs_path(dxf), ec);
        if (!ec) return t - copy > std::chrono::seconds(1);
    }
    const std::optional<double> s = mtime_seconds(used);
    return s && *s > time + 1.0;
}

// A copy whose description is damaged, described from its files: its own
// name "<id>_<key>" gives the session and key (never the description's
// text, so that nothing names a file outside the folder), the copy's
// modification time the time.
std::optional<Entry> entry_of_files(const std::string& stem, const fs::path& dxf) {
    const std::size_t cut = stem.rfind('_');
    if (cut == std::string::npos || !is_session_id(std::string_view(stem).substr(0, cut)) ||
        !is_digits(std::string_view(stem).substr(cut + 1)) || stem.size() - cut > 10)
        return std::nullopt;
    Entry e = Entry::object();
    e["session"] = stem.substr(0, cut);
    e["key"] = stem.substr(cut + 1);
    e["time"] = mtime_seconds(dxf).value_or(0.0);
    e["_damaged"] = true;
    return e;
}

}  // namespace

std::string entry_text(const Entry& e, const char* key) {
    if (!e.is_object()) return {};
    const auto it = e.find(key);
    return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string entry_path(const Entry& e, const char* key) {
    if (!e.is_object()) return {};
    return path_json::get(e, key).value_or(std::string());
}

int interval_min(long long stored) {
    for (int v : INTERVALS_MIN)
        if (v == stored) return v;
    return DEFAULT_INTERVAL_MIN;
}

std::optional<FileStamp> file_stamp(const fs::path& p) {
    // One look at the file gives all four, so they describe one file.
#ifdef _WIN32
    const HANDLE h =
        ::CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;  // a folder opens only with backup semantics
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = ::GetFileInformationByHandle(h, &info) != 0;
    ::CloseHandle(h);
    if (!read || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    const auto joined = [](DWORD high, DWORD low) { return (std::uint64_t(high) << 32) | low; };
    // 100 ns ticks since 1601 to nanoseconds since 1970.
    constexpr std::int64_t TICKS_TO_1970 = 116444736000000000LL;
    const auto ticks =
        static_cast<std::int64_t>(joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
    return FileStamp{info.dwVolumeSerialNumber, joined(info.nFileIndexHigh, info.nFileIndexLow),
                     joined(info.nFileSizeHigh, info.nFileSizeLow), (ticks - TICKS_TO_1970) * 100};
#else
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    constexpr std::int64_t NS_PER_S = 1000000000;
    return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uintmax_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * NS_PER_S + st.st_mtim.tv_nsec};
#endif
}

// ---------------------------------------------------------------- .bak copies

fs::path bak_path(const fs::path& path) {
    fs::path p = path;
    if (p.has_extension()) return p.replace_extension(path_utf8::fs_path(BAK_EXT));
    p += path_utf8::fs_path(BAK_EXT);
    return p;
}

std::optional<fs::path> make_bak(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    const fs::path bak = bak_path(path);
    if (same_file_name(bak, path)) return std::nullopt;
    try {
        // Through the safe-save routine, so that a copy cut short keeps the
        // previous .bak whole.
        safe_write(bak, [&](Sink& s) { copy_file_into(path, s); });
        copy_times(path, bak);
        return bak;
    } catch (const SaveError&) {
        errlog::log_exception("Kopia .bak");
        return std::nullopt;
    } catch (const fs::filesystem_error&) {
        errlog::log_exception("Kopia .bak");
        return std::nullopt;
    } catch (const std::bad_alloc&) {  // the save that asked for the copy says so itself
        errlog::log_exception("Kopia .bak");
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- sessions

fs::path backup_dir(bool create) {
    const fs::path dir = recent::data_dir() / path_utf8::fs_path(BACKUP_DIR);
    if (create) fs::create_directories(dir);
    return dir;
}

std::string new_session_id() { return session_id_at(static_cast<long long>(std::time(nullptr))); }

std::string session_id_at(long long seconds) {
    const std::tm tm = local_time(static_cast<std::time_t>(seconds));
    return num::int_text(tm.tm_year + 1900) + two(tm.tm_mon + 1) + two(tm.tm_mday) + "_" + two(tm.tm_hour) +
           two(tm.tm_min) + two(tm.tm_sec) + "_" + num::int_text(process_id());
}

bool is_session_id(std::string_view t) {
    return t.size() > 16 && t.size() <= 16 + 20 && is_digits(t.substr(0, 8)) && t[8] == '_' &&
           is_digits(t.substr(9, 6)) && t[15] == '_' && is_digits(t.substr(16));
}

fs::path lock_path(std::string_view session) {
    return backup_dir() / path_utf8::fs_path(std::string(session) + ".lock");
}

fs::path base_path(std::string_view session, int key) {
    return backup_dir() / path_utf8::fs_path(std::string(session) + "_" + num::int_text(key));
}

SessionLock::SessionLock(fs::path path) : path_(std::move(path)) {}

SessionLock::~SessionLock() { release(true); }

SessionLock::SessionLock(SessionLock&& other) noexcept : path_(std::move(other.path_)), handle_(other.handle_) {
    other.handle_ = NO_HANDLE;
}

SessionLock& SessionLock::operator=(SessionLock&& other) noexcept {
    if (this != &other) {
        release(true);
        path_ = std::move(other.path_);
        handle_ = other.handle_;
        other.handle_ = NO_HANDLE;
    }
    return *this;
}

#ifdef _WIN32
bool SessionLock::acquire() {
    if (held()) return true;
    HANDLE h = ::CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED at{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        ::CloseHandle(h);
        return false;
    }
    LARGE_INTEGER zero{};
    ::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN);
    ::SetEndOfFile(h);
    const std::string text = num::int_text(process_id()) + "\n";
    DWORD done = 0;
    ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    ::FlushFileBuffers(h);
    handle_ = h;
    return true;
}

void SessionLock::release(bool del) {
    if (!held()) return;
    HANDLE h = static_cast<HANDLE>(handle_);
    handle_ = NO_HANDLE;
    OVERLAPPED at{};
    ::UnlockFileEx(h, 0, 1, 0, &at);
    ::CloseHandle(h);
    if (del) ::DeleteFileW(path_.c_str());
}
#else
bool SessionLock::acquire() {
    if (held()) return true;
    // A lock on a file that its releaser deletes at the same moment would
    // be a lock on nothing: the file locked must still be the one the path
    // names, else try again on the new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        struct stat held_st{};
        struct stat now{};
        if (::fstat(fd, &held_st) != 0 || ::stat(path_.c_str(), &now) != 0 || held_st.st_ino != now.st_ino ||
            held_st.st_dev != now.st_dev) {
            ::close(fd);
            continue;
        }
        const std::string text = num::int_text(process_id()) + "\n";
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
        }
        handle_ = fd;
        return true;
    }
    return false;
}

void SessionLock::release(bool del) {
    if (!held()) return;
    const int fd = handle_;
    handle_ = NO_HANDLE;
    // Deleted while still locked, so nobody takes the lock of a file that
    // is about to vanish.
    if (del) ::unlink(path_.c_str());
    ::flock(fd, LOCK_UN);
    ::close(fd);
}
#endif

std::optional<SessionLock> try_claim(std::string_view session) {
    if (!is_session_id(session)) return std::nullopt;
    const fs::path path = lock_path(session);
    // No window holds a lock on what is not a regular file: such a path
    // would keep its session unclaimed, and its copies unoffered, for ever.
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    // A folder goes with what it holds: the path is this program's own name
    // in its own folder, and a folder kept there would hide the session's
    // copies for ever.
    if (!ec && fs::is_directory(st))
        fs::remove_all(path, ec);
    else if (!ec && fs::exists(st) && !fs::is_regular_file(st))
        fs::remove(path, ec);
    SessionLock lock(path);
    if (!lock.acquire()) return std::nullopt;
    return lock;
}

void write_description(std::string_view session, int key, std::size_t objects, const Entry& meta) {
    Entry d = Entry::object();
    if (meta.is_object())
        for (auto it = meta.begin(); it != meta.end(); ++it)
            if (it.key() != "session" && it.key() != "key" && it.key() != "time" && it.key() != "objects")
                d[it.key()] = it.value();
    const fs::path base = base_path(session, key);
    fs::path dxf = base;
    dxf += ".dxf";
    std::error_code ec;
    const std::uintmax_t bytes = fs::file_size(dxf, ec);
    d["session"] = std::string(session);
    d["key"] = num::int_text(key);
    d["time"] = now_seconds();
    d["objects"] = objects;
    if (!ec) d["bytes"] = bytes;
    const std::string text = d.dump(1, ' ', false, Entry::error_handler_t::replace);
    fs::path json = base;
    json += ".json";
    fs::path temp = base;
    temp += ".json.tmp";
    SaveOptions o;
    o.temp = temp;
    safe_write(json, text, o);
}

void remove_autosave(std::string_view session, int key) {
    const fs::path base = base_path(session, key);
    for (const char* ext : {".json", ".dxf", ".json.tmp"}) {
        fs::path p = base;
        p += ext;
        remove_quietly(p);
    }
    // What a killed save of the copy left beside it.
    fs::path dxf = base;
    dxf += ".dxf";
    remove_stale_temps(dxf);
}

void remove_session(std::string_view session, bool keep_lock) {
    if (!is_session_id(session)) return;
    std::error_code ec;
    fs::path dir;
    try {
        dir = backup_dir(false);
    } catch (const std::runtime_error&) {  // the data folder cannot be made
        return;
    }
    const std::string prefix = std::string(session) + "_";
    const std::string temp_prefix = "~" + prefix;
    for (const std::string& name : folder_names(dir)) {
        if (name.compare(0, prefix.size(), prefix) == 0) remove_quietly(dir / path_utf8::fs_path(name));
        // A temporary file "~<id>_<key>.dxf.<pid>.tmp" of a killed save,
        // unless a save still holds it.
        if (name.compare(0, temp_prefix.size(), temp_prefix) == 0 && temp_pid(name))
            remove_unheld_temp(dir / path_utf8::fs_path(name));
    }
    if (!keep_lock) remove_quietly(dir / path_utf8::fs_path(std::string(session) + ".lock"));
}

void remove_entry(const Entry& entry) {
    for (const char* key : {"_json", "_dxf"})
        if (const std::string p = entry_text(entry, key); !p.empty()) remove_quietly(path_utf8::fs_path(p));
}

std::optional<Entry> entry_of(std::string_view text, std::string_view stem) {
    // A description is flat; values nested deeper than a few levels are
    // never built (a deep tree would take the stack with it when copied).
    bool too_deep = false;
    const Entry::parser_callback_t shallow = [&too_deep](int depth, Entry::parse_event_t, Entry&) {
        if (depth <= MAX_DESCRIPTION_DEPTH) return true;
        too_deep = true;
        return false;
    };
    Entry e = Entry::parse(text, shallow, /*allow_exceptions=*/false);
    if (too_deep || !e.is_object()) return std::nullopt;
    const std::string session = entry_text(e, "session");
    if (!is_session_id(session) || stem.size() <= session.size() || stem.compare(0, session.size(), session) != 0 ||
        stem[session.size()] != '_')
        return std::nullopt;
    return e;
}

Sessions sessions_with_files() {
    Sessions out;
    fs::path dir;
    try {
        dir = backup_dir(false);
    } catch (const std::runtime_error&) {  // the data folder cannot be made
        return out;
    }
    std::map<std::string, std::size_t> at;
    for (const std::string& name : folder_names(dir)) {
        if (!name.ends_with(".json")) continue;
        const std::string stem = name.substr(0, name.size() - 5);
        const fs::path dxf = dir / path_utf8::fs_path(stem + ".dxf");
        std::error_code ec;
        if (!fs::is_regular_file(dxf, ec)) continue;
        const std::optional<std::string> text = read_small(dir / path_utf8::fs_path(name));
        std::optional<Entry> entry = text ? entry_of(*text, stem) : std::nullopt;
        if (!entry) entry = entry_of_files(stem, dxf);
        if (!entry) continue;
        Entry& e = *entry;
        const std::string session = entry_text(e, "session");
        if (const auto b = e.find("bytes"); b != e.end() && b->is_number()) {
            const std::uintmax_t size = fs::file_size(dxf, ec);
            if (ec || static_cast<double>(size) != b->get<double>()) e["_size_mismatch"] = true;
        }
        e["_json"] = path_utf8::utf8_path(dir / path_utf8::fs_path(name));
        e["_dxf"] = path_utf8::utf8_path(dxf);
        auto [it, fresh] = at.try_emplace(session, out.size());
        if (fresh) out.emplace_back(session, std::vector<Entry>{});
        out[it->second].second.push_back(std::move(e));
    }
    for (auto& [session, entries] : out)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return number_of(a, "time") < number_of(b, "time"); });
    return out;
}

namespace {

// Sessions without a complete entry that left a lock file (first) or a
// copy's temporary file, in name order.
std::vector<std::pair<std::string, bool>> strays() {
    std::vector<std::pair<std::string, bool>> out;  // session, has a lock file
    fs::path dir;
    try {
        dir = backup_dir(false);
    } catch (const std::runtime_error&) {  // the data folder cannot be made
        return out;
    }
    const Sessions live = sessions_with_files();
    const auto add = [&](std::string session, bool lock) {
        if (!is_session_id(session)) return;
        if (std::any_of(live.begin(), live.end(), [&](const auto& s) { return s.first == session; })) return;
        const auto it = std::find_if(out.begin(), out.end(), [&](const auto& s) { return s.first == session; });
        if (it == out.end())
            out.emplace_back(std::move(session), lock);
        else
            it->second = it->second || lock;
    };
    for (const std::string& name : folder_names(dir)) {
        if (name.ends_with(".lock")) {
            add(name.substr(0, name.size() - 5), true);
        } else if (temp_pid(name)) {
            // "~<id>_<key>.dxf.<pid>.tmp": the temporary file of a copy.
            const std::size_t cut = name.find('_', 17);
            if (cut != std::string::npos) add(name.substr(1, cut - 1), false);
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> stray_locks() {
    std::vector<std::string> out;
    for (auto& [session, lock] : strays())
        if (lock) out.push_back(std::move(session));
    return out;
}

std::vector<std::string> stray_sessions() {
    std::vector<std::string> out;
    for (auto& [session, lock] : strays()) out.push_back(std::move(session));
    return out;
}

std::string describe(const Entry& entry) {
    std::string name;
    std::string used;
    for (const char* key : {"save_path", "file_path"})
        if (const std::string p = entry_path(entry, key); !p.empty()) {
            used = p;
            name = file_name(path_utf8::fs_path(p));
            break;
        }
    if (name.empty()) name = entry_text(entry, "title");
    if (name.empty()) name = "Nowy rysunek";
    const double time = number_of(entry, "time");
    const std::tm tm = local_time(static_cast<std::time_t>(time));
    std::string text = name + " — autozapis " + two(tm.tm_mday) + "." + two(tm.tm_mon + 1) + " " + two(tm.tm_hour) +
                       ":" + two(tm.tm_min);
    // A damaged description tells nothing of the drawing: its count is
    // not made up.
    if (flag_of(entry, "_damaged"))
        text += "  (opis kopii uszkodzony — odczytana z samego pliku)";
    else if (flag_of(entry, KeptContent::FLAG))
        text += " · treść pliku sprzed zapisu, który się nie zakończył";
    else if (const std::optional<long long> n = object_count(entry))
        text += " · " + num::int_text(*n) + " obiektów";
    else
        text += " · liczba obiektów nieznana (opis kopii niepoprawny)";
    if (flag_of(entry, "_size_mismatch")) text += "  (uwaga: kopia niepełna — plik ma inny rozmiar niż przy zapisie)";
    if (!used.empty()) {
        const std::optional<bool> newer = newer_than_copy(path_utf8::fs_path(used), entry, time);
        if (!newer)
            text += "  (pliku źródłowego już nie ma)";
        else if (*newer)
            text += "  (uwaga: plik na dysku jest nowszy)";
    }
    return text;
}

}  // namespace vm::backup
