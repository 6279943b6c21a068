/*
 * Builds log entries as text and appends them to a file in the data folder, moving an oversized
 * log aside first. An exception goes through log_exception, which joins its place, type, message,
 * program state and stack and hands the text to log_write; there the level and time are added and,
 * until one write has succeeded, the session header. The state callback and the toolkit text share
 * one mutex, rotation and writing another. set_toolkit has to run before the first successful
 * write for its text to appear in the header.
 */
#include "core/services/errlog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <system_error>
#include <typeinfo>
#include <vector>

#include <cxxabi.h>
#ifndef _WIN32
#include <execinfo.h>
#include <sys/utsname.h>
#endif

#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "core/services/app_config.h"
#include "core/services/own_files.h"
#include "core/services/recent.h"

namespace vm::errlog {

namespace {

// One lock serialises rotation and writing for every thread of the process;
// the header flag lives under it.
std::mutex& write_mutex() {
    static std::mutex m;
    return m;
}
bool header_written = false;

// The mutex guards both fields. Readers copy a field out and release the lock before using the
// copy, so it is not held while the callback runs.
struct Context {
    std::mutex mu;
    std::function<std::string()> fn;
    std::string toolkit = "Qt ?";
};
// Built on first use, so a call made while other static objects are still being set up finds it
// ready.
Context& context() {
    static Context c;
    return c;
}

struct Described {
    std::string type, message;
};

// Rethrows the exception to reach the object behind the pointer. A null e would be undefined
// behaviour, so callers test for it first or pass the exception being handled. A thrown int gives
// the type "int" and an empty message.
Described describe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return {throw_trace::demangle(typeid(x).name()), x.what()};
    } catch (...) {  // barrier: a thrown value of any type is described, never passed on
        // The type can be null for an exception that did not come from C++, hence the fallback
        // text.
        const std::type_info* t = abi::__cxa_current_exception_type();
        return {t ? throw_trace::demangle(t->name()) : std::string("nieznany wyjątek"), ""};
    }
}

std::string padded(long long v, int width) {
    std::string s = num::int_text(v);
    // padded(7, 2) gives "07". A number already wide enough is kept whole, and the test also keeps
    // the unsigned subtraction from wrapping.
    if (int(s.size()) < width) s.insert(0, std::size_t(width) - s.size(), '0');
    return s;
}

// Local time as YYYY-MM-DD HH:MM:SS, built without the C locale.
std::string timestamp() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    // tm_year counts from 1900 and tm_mon from 0: 126 and 11 become "2026-12".
    return padded(tm.tm_year + 1900, 4) + "-" + padded(tm.tm_mon + 1, 2) + "-" + padded(tm.tm_mday, 2) + " " +
           padded(tm.tm_hour, 2) + ":" + padded(tm.tm_min, 2) + ":" + padded(tm.tm_sec, 2);
}

// The text without trailing line feeds, further lines indented by four blanks.
std::string body_of(std::string_view text) {
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        out += c;
        // The indent keeps a continuation line from looking like the start of an entry: "a\nb\n"
        // becomes "a", then "    b".
        if (c == '\n') out += "    ";
    }
    return out;
}

std::string level_field(std::string_view level) {
    std::string s(level);
    // "INFO" gains one blank; a level longer than five characters is not cut and shifts the text
    // to the right.
    if (s.size() < 5) s.append(5 - s.size(), ' ');
    return s;
}

std::string runtime_text() {
    // For 202002 the division gives 2020 and the remainder 20, so the text is "C++20".
    std::string s = "C++" + num::int_text(__cplusplus / 100 % 100);
#if defined(__clang__)
    // Clang defines __GNUC__ as well, so it has to be tested before GCC.
    s += " (Clang " __clang_version__ ")";
#elif defined(__GNUC__)
    s += " (GCC " __VERSION__ ")";
#endif
    return s;
}

std::string system_text() {
#ifdef _WIN32
    return "Windows";
#else
    utsname u{};
    if (::uname(&u) != 0) return "?";
    return std::string(u.sysname) + " " + u.release + " (" + u.version + ")";
#endif
}

std::string call_stack() {
#ifdef _WIN32
    return {};
#else
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    char** names = ::backtrace_symbols(frames, n);
    if (!names) return {};
    std::string out = "Stos wywołań w miejscu zapisu:";
    // Frames 0 and 1 are this function and format_exception.
    for (int i = 2; i < n; ++i) out += "\n  " + std::string(names[i]);
    // backtrace_symbols returns the array and its strings as one allocated block, so only the
    // array is freed.
    std::free(names);
    return out;
#endif
}

// The stack recorded at the throw, innermost call first.
std::string throw_stack(const throw_trace::Trace& trace) {
    std::string out = "Stos wywołań w miejscu zgłoszenia (najgłębsze wywołanie pierwsze):";
    for (const throw_trace::Frame& f : throw_trace::describe(trace)) {
        out += "\n  " + throw_trace::short_name(f);
        if (!f.function.empty()) out += "  " + f.function;
        if (!f.module.empty()) out += "  [" + f.module + "]";
    }
    return out;
}

std::string rstrip(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

std::filesystem::path log_path() { return recent::data_dir() / LOG_NAME; }
std::filesystem::path qt_warn_path() { return recent::data_dir() / QT_WARN_NAME; }
std::filesystem::path crash_path() { return recent::data_dir() / CRASH_NAME; }

void set_context(std::function<std::string()> fn) {
    Context& c = context();
    std::lock_guard lock(c.mu);
    c.fn = std::move(fn);
}

std::string context_text() {
    std::function<std::string()> fn;
    {
        Context& c = context();
        std::lock_guard lock(c.mu);
        // Copied so that the call below runs without the lock: a callback that logs an entry or
        // calls set_context would otherwise block on it.
        fn = c.fn;
    }
    if (!fn) return {};
    try {
        return fn();
    } catch (...) {  // barrier: the state of a failing program is described, never thrown
        const Described d = describe(std::current_exception());
        return "(nie udało się odczytać stanu: " + d.type + ": " + d.message + ")";
    }
}

void set_toolkit(std::string text) {
    Context& c = context();
    std::lock_guard lock(c.mu);
    c.toolkit = std::move(text);
}

std::string session_header() {
    std::string toolkit;
    {
        Context& c = context();
        std::lock_guard lock(c.mu);
        toolkit = c.toolkit;
    }
#ifdef VM_PACKAGED
    constexpr std::string_view origin = "EXE";
#else
    constexpr std::string_view origin = "źródła";
#endif
    return app_config::app_name() + " " + app_config::app_version() + " (" + std::string(origin) + ") · " +
           runtime_text() + " · " + toolkit + " · " + system_text();
}

std::optional<std::filesystem::path> log_write(std::string_view text, std::string_view level) {
    try {
        // log_path can throw, so it is called inside the try.
        const std::filesystem::path path = log_path();
        std::string entry = level_field(level) + "  " + body_of(text) + "\n";
        std::lock_guard lock(write_mutex());
        std::error_code ec;
        // When file_size fails it returns the largest value, which would pass the size test;
        // checking ec afterwards prevents a rotation on that account.
        if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) > LOG_MAX && !ec) {
            std::filesystem::path old = path.parent_path() / OLD_NAME;
            // A failed rename is not fatal: the entry is then appended to the oversized log.
            std::filesystem::rename(path, old, ec);  // replaces the older copy in one step
        }
        // Taken under the lock, so waiting for another thread's write does not leave an older time
        // behind a newer one.
        const std::string ts = timestamp();
        std::string out;
        if (!header_written) out = "\n" + std::string(78, '=') + "\n" + ts + "  START  " + session_header() + "\n";
        out += ts + "  " + entry;
        // Only a regular file, never waiting on its open (own_files.h).
        if (!own_files::append(path, out)) return std::nullopt;
        // Set only after a successful append, so a failed first write leaves the header to the
        // next entry.
        header_written = true;
        return path;
    } catch (...) {  // barrier: logging never brings down its caller
        return std::nullopt;
    }
}

std::string format_exception(std::exception_ptr e) { return format_exception(e, throw_trace::of(e)); }

std::string format_exception(std::exception_ptr e, const throw_trace::Trace& trace) {
    if (!e) return {};
    const Described d = describe(e);
    std::string out = trace.empty() ? call_stack() : throw_stack(trace);
    if (!out.empty()) out += "\n";
    out += d.type + ": " + d.message;
    // With an empty message the text ends in "type: ", and the strip removes that last blank.
    return rstrip(std::move(out));
}

std::string exception_type(std::exception_ptr e) { return e ? describe(e).type : std::string(); }
std::string exception_message(std::exception_ptr e) { return e ? describe(e).message : std::string(); }

std::optional<std::filesystem::path> log_exception(std::string_view where, std::exception_ptr e) {
    return log_exception(where, e, e ? throw_trace::of(e) : throw_trace::Trace{});
}

std::optional<std::filesystem::path> log_exception(std::string_view where, std::exception_ptr e,
                                                   const throw_trace::Trace& trace) {
    try {
        if (!e) return log_write(where.empty() ? std::string_view("(brak wyjątku)") : where, "ERROR");
        const Described d = describe(e);
        std::string text;
        if (!where.empty()) text += std::string(where) + ": ";
        text += d.type + ": " + d.message;
        // context_text turns a throwing callback into text, so the error itself is still logged.
        if (std::string ctx = context_text(); !ctx.empty()) text += "\nstan: " + ctx;
        text += "\n" + format_exception(e, trace);
        return log_write(text, "ERROR");
    } catch (...) {  // barrier: logging never brings down its caller
        return std::nullopt;
    }
}

std::string timestamp_now() { return timestamp(); }

std::string tail(std::size_t n_chars) {
    try {
        const std::filesystem::path path = log_path();
        // n code points take at most 4n bytes.
        const std::optional<std::string> read = own_files::read_regular(path, std::uintmax_t(n_chars) * 4, true);
        if (!read) return {};
        const std::string& bytes = *read;
        std::vector<std::string> chars;
        // decode moves i past one character, and the bytes between at and i are kept as one
        // element, so the cut below cannot split a character.
        for (std::size_t i = 0; i < bytes.size();) {
            const std::size_t at = i;
            utf8::decode(bytes, i);
            chars.emplace_back(bytes.substr(at, i - at));
            // A malformed byte is one replacement character.
            if (i - at == 1 && static_cast<unsigned char>(bytes[at]) >= 0x80) chars.back() = "\xEF\xBF\xBD";
        }
        std::string out;
        // With 6500 characters and n_chars 6000, output starts at index 500; the test avoids an
        // unsigned wrap for a shorter log.
        const std::size_t from = chars.size() > n_chars ? chars.size() - n_chars : 0;
        for (std::size_t k = from; k < chars.size(); ++k) out += chars[k];
        return out;
    } catch (...) {  // barrier: a log that cannot be read gives an empty text
        return {};
    }
}

}  // namespace vm::errlog
