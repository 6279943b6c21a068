// Paths, names and numbers as the file browser shows and checks them.
//
//   parent_dir("/home/ala")           -> "/home"          parent_dir("/") -> nothing
//   parent_dir("C:\\a", PathRules::Windows) -> "C:\\"     parent_dir("C:", …) -> nothing
//   fmt_size(1572864)                 -> "1,5 MB"
//   fmt_time(t)                       -> "2026-03-05 14:07" (local time)
//   bad_chars_text()                  -> "< > : \" / \\ | ? *"
#pragma once

#include <QString>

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
