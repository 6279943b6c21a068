// The user's DXF parts folder: its choice at start with the note for the
// user, the copy of the parts shipped with the program, and the scan of the
// folder into categories (its subfolders).
//
// The choice never fails: any operating-system error counts as a folder
// that cannot be written; the last resort is the folder beside the program
// with its warning note.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vm::library {

namespace fs = std::filesystem;

// `root` / "biblioteka": the portable layout beside the program.
fs::path default_folder(const fs::path& root);

// The user's Documents folder (on Windows as the shell reports it, moved
// folders followed; else ~/Documents, ~/Dokumenty, or ~/Documents to be
// made) / "Vellomar" / "biblioteka".
fs::path documents_folder();

// True when a file can be written in `path`: the folder is created with its
// parents, a probe file ".vellomar_test_<pid>" written with "ok" and
// removed. The folder may stay created even when the answer is false.
bool is_writable_dir(const fs::path& path);

// Copies every file of `source` (all subfolders) to the same relative path
// under `dest` unless something already lies there; modification times are
// kept; failures are skipped. Returns the number of files copied.
int copy_missing(const fs::path& source, const fs::path& dest);

struct Resolved {
    fs::path folder;
    std::string note;  // Polish, empty when there is nothing to say
};

// The library folder, first match wins: the configured folder when
// writable; the folder beside the program when writable; the Documents
// folder (`documents`, else documents_folder()) when writable, after copying
// the program's parts that are missing there; else the folder beside the
// program with a warning.
Resolved resolve_folder(const fs::path& app_root, const fs::path& configured,
                        const std::optional<fs::path>& documents = std::nullopt);

// Category ("" for the folder itself, else its relative path with " / "
// between the names) to the full paths of its .dxf files (any case), in a
// top-down walk with subfolders and files sorted by lower-cased name.
using ScanResult = std::vector<std::pair<std::string, std::vector<fs::path>>>;
ScanResult scan_folder(const fs::path& folder);

}  // namespace vm::library
