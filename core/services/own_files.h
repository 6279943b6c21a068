// The program's own files in the data folder (the log, the crash file, the
// toolkit's warning report) are opened only when they are regular files, and
// never so that the call could wait: a FIFO or a device put in place of one
// (by mistake, or by another user) would otherwise hang the start for ever
// on its open. Reading follows the same rule.
//
//   own_files::append(errlog::log_path(), line);     // false when not written
//   if (auto n = own_files::unwritable_note(); !n.empty()) show_prompt(n);
//
// The outcome of the last write of each such file is kept, so the main
// window can say once that the data folder keeps nothing (read-only, full, or
// something else in a file's place). Toolkit-free; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vm::own_files {

// Opens a file for appending, creating it (mode 0644) when missing: a file
// descriptor only for a regular file, -1 for anything else or a failure.
// Never blocks. The caller closes it.
int open_append(const std::filesystem::path& p);

// Appends all of `bytes` (created when missing); true when written whole and
// closed without error. Records the outcome (report).
bool append(const std::filesystem::path& p, std::string_view bytes);
// Replaces the file's content with `bytes` (created when missing), under the
// same rules as append.
bool rewrite(const std::filesystem::path& p, std::string_view bytes);

// Opens a file for reading: a file descriptor only for a regular file, -1
// for anything else (a FIFO, a device, a folder) or a failure. Never blocks.
// The caller closes it. Any file the program reads by name goes through
// this rule, not only its own (pictures chosen by the user, underlays).
int open_read(const std::filesystem::path& p);

// The content of a regular file of at most max_bytes (with `tail`, its last
// max_bytes of any longer file); none for anything else, a longer file
// without `tail`, or a failure. Never blocks.
std::optional<std::string> read_regular(const std::filesystem::path& p, std::uintmax_t max_bytes, bool tail = false);

// The outcome of a write of one of the program's own files (the log, the
// crash file, the recent list); a file's last outcome counts.
void report(bool written, const std::filesystem::path& file);
// The note for the prompt line while the last write of any of them failed;
// empty otherwise:
// "Folder danych „…” nie przyjmuje zapisu (tylko do odczytu, pełny dysk
// albo coś innego w miejscu pliku) — dziennik, lista ostatnich plików i plik
// awarii nie są zapisywane."
std::string unwritable_note();

}  // namespace vm::own_files
