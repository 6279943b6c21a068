// The per-user data folder and the list of recently opened or saved
// drawings, some of them pinned.
//
// The data folder is $OSTRV_DATA when set and not empty (used as given),
// else %APPDATA%\Halvern\Ostranvelde, else ~/.config/Halvern/Ostranvelde.
// It holds the log, the crash file, the recent list, the autosave folder and
// the thumbnail cache.
//
// The list file "ostatnie_pliki.json" is one object, written with one blank
// of indentation per level and non-ASCII text as it is:
//
//   {
//    "files": [
//     {
//      "path": "/home/ala/wspornik.dxf",
//      "time": 1765700000.25,
//      "pinned": false
//     }
//    ]
//   }
//
// Most recently used first. At most MAX_RECENT unpinned entries stay;
// pinned entries never count and never drop out for length. A path that is
// not UTF-8 keeps its bytes in "path_bytes" (core/services/path_json.h).
//
// Several programs share the file. Every change is made under a lock file
// beside the list ("ostatnie_pliki.json.lock", gone when released): the
// list is read again, this instance's changes not yet in the file are
// replayed on it (an add, a pin, an unpin, a removal, the removal of gone
// files), and the result is written and becomes this instance's list. So no
// program's entries or pins are lost to another's older view. A change
// whose write failed stays to be replayed with the next one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm::recent {

inline constexpr std::string_view DATA_ENV = "OSTRV_DATA";
inline constexpr std::string_view RECENT_NAME = "ostatnie_pliki.json";
inline constexpr std::string_view AUTOSAVE_DIR_NAME = "autozapis";
inline constexpr std::string_view THUMBS_DIR_NAME = "miniatury";
inline constexpr std::size_t MAX_RECENT = 30;

// The data folder, created with its parents on every call; throws
// std::filesystem::filesystem_error when it cannot be created (or
// std::runtime_error when no home folder is known).
std::filesystem::path data_dir();

struct RecentEntry {
    std::string path;     // absolute, as given (not case-normalised)
    double time = 0;      // seconds since the epoch of the last open or save
    bool pinned = false;
};

class RecentFiles {
public:
    // The list file defaults to RECENT_NAME in the data folder; loads at once.
    explicit RecentFiles(std::optional<std::filesystem::path> path = std::nullopt);

    // A missing, unreadable, oversized or malformed file gives an empty list;
    // entries that are not objects with a non-empty path are left out.
    void load();
    // Writes the list through the safe save (its temporary file of this
    // process beside the list, renamed over it); a failure leaves the file
    // as it was and is not reported, except to own_files::unwritable_note.
    void save() const;

    // Each change is made in memory at once and then merged into the file
    // as said above.
    void add(const std::string& path);  // to the front, keeps its pin, saves
    void set_pinned(const std::string& path, bool pinned);
    bool is_pinned(const std::string& path) const;
    void remove(const std::string& path);
    int clear_missing();  // drops entries whose file is gone; how many
    std::vector<std::string> recent() const;
    std::vector<std::string> pinned() const;
    std::optional<double> last_time(const std::string& path) const;

    const std::filesystem::path& path() const { return path_; }
    const std::vector<RecentEntry>& items() const { return items_; }

private:
    enum class Op { Add, Pin, Unpin, Remove, ClearMissing };
    struct Change {
        Op op;
        std::string path;  // absolute (none for ClearMissing)
        double time = 0;
    };

    std::filesystem::path path_;
    std::vector<RecentEntry> items_;
    // Changes not yet in the file (their write failed).
    std::vector<Change> pending_;

    // Applies a change to a list; how many entries it dropped.
    static int apply(const Change& c, std::vector<RecentEntry>& items);
    // Applies the change here, then merges everything pending into the file.
    int commit(Change c);
    // Writes a list; false when the write failed.
    bool write(const std::vector<RecentEntry>& items) const;

    std::vector<RecentEntry>::iterator find(const std::string& path);
    std::vector<RecentEntry>::const_iterator find(const std::string& path) const;
};

// The absolute form of a path as the list stores it.
std::string absolute_path(const std::string& path);
// The form in which two paths naming one file agree (absolute; on Windows
// also without letter case and slash direction): the list's entries and the
// main window's open tabs are compared by it.
std::string path_key(const std::string& path);

}  // namespace vm::recent
