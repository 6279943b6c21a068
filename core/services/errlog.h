// The program's log: one UTF-8 text file in the data folder to which every
// part of the program appends start and stop lines, errors with their
// program state, autosave and recovery events. Callable from any thread and
// before any window exists; it never throws: a log that cannot be written is
// skipped.
//
// Format (each process writes the run header once, before its first entry):
//
//   <empty line>
//   ==============================================================================
//   2026-12-14 17:40:02  START  Vellomar 0.53 (źródła) · C++20 (GCC 12.2.0) · Qt ? · Linux 6.1.0 (#1 SMP)
//   2026-12-14 17:40:02  INFO   Uruchomienie programu
//   2026-12-14 17:41:10  WARN   first line
//       second line
//
// Timestamp in local time, two blanks, the level left-aligned in five
// characters, two blanks, the text without trailing line feeds and with
// every further line indented by four blanks. Before a write, a log larger
// than LOG_MAX bytes becomes the single older copy OLD_NAME.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/services/throw_trace.h"

namespace vm::errlog {

inline constexpr std::string_view LOG_NAME = "vellomar_log.txt";
inline constexpr std::string_view OLD_NAME = "vellomar_log.old.txt";
inline constexpr std::string_view QT_WARN_NAME = "qt_ostrzezenia.log";
inline constexpr std::string_view CRASH_NAME = "vellomar_awaria.txt";
inline constexpr std::uintmax_t LOG_MAX = 1000000;

// Full paths in the data folder (looked up, and created, on every call;
// these throw when the folder cannot be made).
std::filesystem::path log_path();
std::filesystem::path qt_warn_path();
std::filesystem::path crash_path();

// The state callback: a short text of what the program is doing, added to
// logged errors. A later call replaces it.
void set_context(std::function<std::string()> fn);
// The callback's text; empty without a callback; a throwing callback gives
// "(nie udało się odczytać stanu: <type>: <message>)".
std::string context_text();

// The toolkit part of the program description ("Qt 6.4.2"); set by the
// layer that knows the toolkit, "Qt ?" until then.
void set_toolkit(std::string text);
// "Vellomar 0.53 (źródła) · <runtime> · <toolkit> · <system> <release> (<version>)"
std::string session_header();

// Appends one entry (after the run header on the process's first write).
// The log's path, or none when anything failed.
std::optional<std::filesystem::path> log_write(std::string_view text, std::string_view level = "INFO");

// The exception's type and message after its call stack, trailing white
// space removed. The stack is the one at the throw (`trace`, by default the
// one recorded for e, see core/services/throw_trace.h) or, when that is not known,
// the one at the point of logging.
std::string format_exception(std::exception_ptr e);
std::string format_exception(std::exception_ptr e, const throw_trace::Trace& trace);
// The exception's type name ("std::out_of_range") and message.
std::string exception_type(std::exception_ptr e);
std::string exception_message(std::exception_ptr e);
// One "ERROR" entry: "<where>: <type>: <message>", a "stan: " line with the
// context text when there is one, then format_exception. Without an
// exception: the place, or "(brak wyjątku)".
std::optional<std::filesystem::path> log_exception(std::string_view where = {},
                                                   std::exception_ptr e = std::current_exception());
std::optional<std::filesystem::path> log_exception(std::string_view where, std::exception_ptr e,
                                                   const throw_trace::Trace& trace);

// Local time as YYYY-MM-DD HH:MM:SS, as the log's entries begin.
std::string timestamp_now();

// The last n code points of the log (malformed bytes replaced); empty when
// the log cannot be read.
std::string tail(std::size_t n_chars = 6000);

}  // namespace vm::errlog
