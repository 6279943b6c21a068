// File paths in the program's own JSON files (the recent list, autosave
// descriptions) without loss. A path is bytes: on Linux a file name may be
// in another encoding than UTF-8 (a Latin-2 "\xB3\xF3d\xBC.dxf"), while a
// JSON text must be UTF-8. Such a path is written twice: under its key as
// text with U+FFFD in place of the bytes that are not UTF-8 (for the eye,
// and for an older copy of the program), and under the key followed by
// "_bytes" as its bytes in hexadecimal, which reading takes first.
//
//   path_json::put(row, "path", "/rys/\xB3\xF3d\xBC.dxf");
//     -> "path": "/rys/\uFFFD\uFFFDd\uFFFD.dxf", "path_bytes": "2f7279732fb3f364bc2e647866"
//   std::optional<std::string> p = path_json::get(row, "path");  // the bytes again
//
// Toolkit-free; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vm::path_json {

inline constexpr std::string_view BYTES_SUFFIX = "_bytes";

// Sets obj[key] to the path (null for none) and, for a path that is not
// UTF-8, obj[key + "_bytes"] to its bytes; a stale "_bytes" key goes.
void put(nlohmann::ordered_json& obj, const std::string& key, const std::optional<std::string>& path);

// The path under key: the bytes of "_bytes" when they are whole hex pairs
// holding no NUL, else the text under key; none when neither is there (or
// the value is not a text).
std::optional<std::string> get(const nlohmann::ordered_json& obj, const std::string& key);

}  // namespace vm::path_json
