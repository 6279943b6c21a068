// Paths as the program's text. Every std::string path of the program
// (settings, JSON, the recent list, messages) is UTF-8 on every system;
// std::filesystem::path is the system's own (UTF-16 on Windows, bytes
// elsewhere). The two meet only here, so a name with Polish letters reads
// and writes the same file everywhere.
//
//   const std::filesystem::path p = path_utf8::fs_path("rysunki/płyta.dxf");
//   path_utf8::utf8_path(p) == "rysunki/płyta.dxf"
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vm::path_utf8 {

// A UTF-8 path as the file system's path.
std::filesystem::path fs_path(std::string_view utf8);
// The file system's path as UTF-8.
std::string utf8_path(const std::filesystem::path& p);

}  // namespace vm::path_utf8
