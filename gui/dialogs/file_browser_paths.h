// Paths, names and numbers as the file browser shows and checks them.
//
//   parent_dir("/home/ala")           -> "/home"          parent_dir("/") -> nothing
//   parent_dir("C:\\a", PathRules::Windows) -> "C:\\"     parent_dir("C:", …) -> nothing
//   fmt_size(1572864)                 -> "1,5 MB"
//   fmt_time(t)                       -> "2026-03-05 14:07" (local time)
//   bad_chars_text()                  -> "< > : \" / \\ | ? *"
//   fmt_mm(12.34) -> "12,3"   version_text("R2010") -> "DXF 2010"   unit_text(1) -> "cale (przyjęto mm)"
#pragma once

#include <QString>

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vm::dialogs {

// The nine characters refused in names of files and folders, in the order
// messages list them.
inline constexpr std::string_view BAD_CHARS = "<>:\"/\\|?*";
// They, each followed by a blank but the last.
QString bad_chars_text();
bool has_bad_char(const QString& name);

enum class PathRules { Windows, Posix };
#ifdef _WIN32
inline constexpr PathRules NATIVE_RULES = PathRules::Windows;
#else
inline constexpr PathRules NATIVE_RULES = PathRules::Posix;
#endif

// The parent folder, or nothing at a root (rules in the .cpp).
std::optional<QString> parent_dir(const QString& path, PathRules rules = NATIVE_RULES);

// Below 1024 "N B", below 1 048 576 whole "N KB", else "N,N MB".
QString fmt_size(long long bytes);
// Local time of seconds since the epoch as "yyyy-MM-dd HH:mm"; empty when
// it cannot be converted.
QString fmt_time(double seconds);

// The facts of a drawing as the preview and the list show them.
//
// The units codes of a drawing file (the DXF insertion-units code) that
// have a Polish name.
struct UnitName {
    long long code;
    std::string_view name;
};
inline constexpr std::array<UnitName, 6> UNIT_NAMES{{
    {0, "bez jednostek"},
    {1, "cale"},
    {2, "stopy"},
    {4, "mm"},
    {5, "cm"},
    {6, "m"},
}};
// The name of a units code (the code itself when it has none), followed by
// " (przyjęto mm)" for every code but 0 and 4: the program reads them as mm.
QString unit_text(long long code);
// Millimetres with one decimal, trailing zeros gone, a decimal comma.
QString fmt_mm(double mm);
// A DXF release (a code beginning with R1, R2 or AC in any case) as
// "DXF 2010"; any other format name unchanged; empty for empty.
QString version_text(const QString& code);

// A file time in seconds since the epoch; the modification time of a file
// or folder so, or nothing when it cannot be read.
double file_seconds(std::filesystem::file_time_type t);
std::optional<double> modified_seconds(const QString& path);

// "~" expanded (alone or before a separator) and the path made absolute,
// cleaned, with the system's separators.
QString absolute_path(const QString& path);
// The form in which two paths naming one file agree (recent::path_key).
QString normalised_path(const QString& path);
// The last path component (trailing separators removed), or the whole path
// when that is empty (a drive root).
QString last_component(const QString& path);
// The folder of a path (absolute), and a name joined to a folder.
QString folder_of(const QString& path);
QString join_path(const QString& folder, const QString& name);
bool is_folder(const QString& path);
bool is_file(const QString& path);
// The lower-cased last extension with its dot; empty without one.
QString ext_of(const QString& name);
// Blanks trimmed, then double quotes at either end.
QString trim_typed(const QString& text);

}  // namespace vm::dialogs
