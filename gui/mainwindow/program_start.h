// What the program's entry point (app/main.cpp) needs besides the window:
// the program's identity, its window icon, the text of the box that tells
// about a failed start, the check for a display and the signal it ignores.
//
//   start_failure_text("/home/u/.config/Halvern/Ostranvelde/vellomar_log.txt")
//   == "Program nie mógł się uruchomić.\n\nOpis błędu zapisano w pliku:\n"
//      "/home/u/.config/Halvern/Ostranvelde/vellomar_log.txt\n\n"
//      "Wyślij ten plik do Halvern (www.halvern.pl → Kontakt)."
#pragma once

#include <QIcon>
#include <QString>

#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace vm::program_start {

// The one place where the program's identity is written.
inline constexpr std::string_view APP_CODE = "VELLOMAR";
inline constexpr std::string_view APP_NAME = "Vellomar";
inline constexpr std::string_view APP_VERSION = "0.53";
// The taskbar identity of the process on Windows.
inline constexpr std::string_view APP_USER_MODEL_ID = "Halvern.Vellomar";

// Log heading of a failure while the main window is built.
inline constexpr std::string_view START_FAILED_LOG = "Błąd przy uruchamianiu programu";
// The box's first line.
inline constexpr std::string_view START_FAILED = "Program nie mógł się uruchomić.";
// The log's first and last lines of a run.
inline constexpr std::string_view CLOSING_LOG = "Zamknięcie programu (błędów w sesji: ";

// Makes code, name and version the application constants.
void set_identity();

// A write past the process's file-size limit (ulimit -f) raises SIGXFSZ,
// which ends the program with every open drawing. Ignored, the write fails
// with an error of its own, which the save or the autosave reports as any
// other disk failure. Called first at start, before any file is written.
void ignore_file_size_signal();

// assets/app_icon.ico, else assets/app_icon.png, in the program's folder
// (run from the sources: the source folder); an empty icon when neither is there.
QIcon app_icon();
std::optional<std::filesystem::path> icon_file(const std::filesystem::path& base);

// The title and text of the box shown when the window could not be built.
QString start_failure_title();
QString start_failure_text(const std::filesystem::path& log_file);
// The box's text when the error could not be logged either: START_FAILED and
// the reason instead of a log file. A data folder that cannot be made (the
// log lives there) is named with its path and why, in Polish:
//
//   "Program nie mógł się uruchomić.\n\nNie można utworzyć folderu danych "
//   "programu:\n/tmp/f/dane\n(na tej drodze leży plik, nie folder)\n\nWyślij ..."
QString start_failure_text_unlogged(std::exception_ptr error);
// Why a folder could not be made, for a user: a few common causes in
// Polish, the system's own text for the others.
std::string folder_error_text(const std::error_code& ec);

// The closing log line: CLOSING_LOG, the count of uncaught errors, ")".
std::string closing_line(int errors);

// Without a display the toolkit would stop with its own platform error: one
// line that says what is missing instead, or none when a display (or a
// chosen platform) is there. `env` reads an environment variable.
std::optional<std::string> missing_display(std::optional<std::string> (*env)(const char*));

}  // namespace vm::program_start
