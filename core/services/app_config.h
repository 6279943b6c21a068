// The program's identity, the drawing area's colours and screen tolerances.
// Toolkit-free: colours are "#RRGGBB" texts or RGBA quadruples, tolerances
// plain numbers, so the log and the crash file can name the program before
// any window exists. The theme style sheet lives with the widgets
// (gui/theme.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm::app_config {

// Identity. Code, name and version are assigned once by the program's entry
// point, before the log, the crash handlers or any thread exist; readers
// take them at the moment of use. The version starts as the one of the
// newest start file beside the program ("0.0" when there is none).
std::string app_name();     // "Vellomar": window titles, the log's start line, dialogs
std::string app_code();     // "VELLOMAR": handed to the maker's feedback and update services
std::string app_version();  // dot-separated decimal numbers
void set_identity(std::string code, std::string name, std::string version);

inline constexpr std::string_view DEFAULT_APP_NAME = "Vellomar";
inline constexpr std::string_view DEFAULT_APP_CODE = "VELLOMAR";
inline constexpr std::string_view BRAND = "Halvern";             // ends the main window title
inline constexpr std::string_view SETTINGS_APP = "Ostranvelde";  // settings store, organisation BRAND
inline constexpr std::string_view STARTER_PREFIX = "Vellomar_V";  // start files: prefix, version, STARTER_EXT
inline constexpr std::string_view STARTER_EXT = ".cfg";
// The maker's web address, named where the user is asked to send the log.
inline constexpr std::string_view MAKER_WEB = "www.halvern.pl";
// The program's page, where the user manual can be downloaded.
inline constexpr std::string_view MANUAL_WEB = "www.halvern.pl/vellomar";

// Canvas colours and widths.
struct Rgba {
    int r, g, b, a;
};
inline constexpr std::string_view CANVAS_BG_DARK = "#121212";
inline constexpr std::string_view CANVAS_BG_LIGHT = "#FFFFFF";
inline constexpr double LINE_PX = 1.25;
inline constexpr std::string_view SELECT_COLOR = "#4A90D9";
inline constexpr std::string_view HOVER_COLOR = "#E85C1C";
inline constexpr std::string_view GHOST_COLOR = HOVER_COLOR;
inline constexpr std::string_view SNAP_COLOR = "#FFB000";
inline constexpr std::string_view CHECK_COLOR = "#FF3B30";
inline constexpr std::string_view TRACK_COLOR = "#2FB8E8";
inline constexpr std::string_view DYN_LINE_COLOR = "#B8B4AE";
inline constexpr Rgba FILL_COLOR_DARK{40, 170, 110, 95};
inline constexpr Rgba FILL_COLOR_LIGHT{30, 140, 90, 70};

// Screen tolerances in pixels (the canvas divides by its pixels per
// millimetre) and object tracking.
inline constexpr double PICK_TOL_PX = 6;
inline constexpr double SNAP_TOL_PX = 12;
inline constexpr double TRACK_TOL_PX = 8;
inline constexpr int TRACK_ACQUIRE_MS = 350;
inline constexpr int TRACK_MAX = 6;

// Start files. A start file is named STARTER_PREFIX, a version (digits,
// optionally more groups of a dot and digits) and STARTER_EXT, in any letter
// case, and carries a version line:  APP_VERSION = "1.10"  # comment
//
//   vkey("1.10") = {1, 10} > vkey("1.9") = {1, 9};  vkey("1.0.1") > vkey("1.0")

// The version text of a start file name, or none when the name is no start file.
std::optional<std::string> starter_name_version(std::string_view file_name);
// The value of the file's version line; none when unreadable, not UTF-8 or without one.
std::optional<std::string> read_version(const std::filesystem::path& path);
// The newest start file whose version line agrees with its name; of equal
// versions the one listed first. None when the folder cannot be listed.
std::optional<std::filesystem::path> find_starter(const std::filesystem::path& folder);
// The version of the newest valid start file in folder, or "0.0".
std::string starter_version(const std::filesystem::path& folder);
// The folder of the running program.
std::filesystem::path program_dir();
// A version text as numbers, compared element by element (longer wins a tie).
std::vector<long long> vkey(std::string_view version);

}  // namespace vm::app_config
