// Nothing the user saved is ever lost: the program's one safe-save routine,
// .bak copies of the previous file, and autosave copies of changed drawings
// with one lock file per running window, from which the next start knows the
// copies of a window that crashed.
//
// Safe saving. Every file the program writes (DXF, PDF, SVG, PNG, plotter
// files, autosave copies and descriptions, the recent list) goes through
// safe_write: the content is produced into a temporary file beside the
// target, every write is checked, the file is flushed to the disk and then
// renamed over the target in one step. A failure or a kill at any moment
// leaves the old file byte for byte as it was (or, after the rename, the new
// one complete):
//
//   backup::safe_write(path, bytes);                          // all at once
//   backup::safe_write(path, [&](backup::Sink& s) {           // streamed
//       for (const auto& piece : pieces) s.write(piece);
//   });
//
// The temporary file is "~" + the target's name + "." + process id + ".tmp",
// the name cut short where that would pass what a file system takes
// (temp_name).
// The writing process holds an operating-system lock on it; a temporary file
// of the same target that nobody holds was left by a killed save and is
// removed by the next save of that target. A read-only target is refused
// (SaveError, kind ReadOnly), a symbolic link is written through (the file it
// names gets the new content, the link stays) and the new file keeps the old
// one's permissions.
//
// Sessions. A session id is "YYYYMMDD_HHMMSS_<pid>" (local start time and
// process id). In the autosave folder a running window holds "<id>.lock"
// locked (flock on Linux, LockFileEx on Windows), and each changed tab has
// "<id>_<key>.dxf" and its description "<id>_<key>.json" (written only once
// the DXF copy is complete). A session whose lock can be taken belongs to a
// window that is gone: the system drops a lock with its process, so no
// decision rests on process ids.
//
// The DXF side (safe_export, write_autosave) needs the DXF writer and lives
// with it in fileio/backup_dxf.h; everything here is toolkit-free and runs
// on the GUI thread, except safe_write, which any thread may call for its
// own target.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/services/errors.h"
#include "core/services/recent.h"

namespace vm::backup {

// ---------------------------------------------------------------- constants

inline constexpr std::string_view BACKUP_DIR = recent::AUTOSAVE_DIR_NAME;  // "autozapis"
inline constexpr std::string_view AUTOSAVE_VERSION = "R2018";
inline constexpr int DEFAULT_INTERVAL_MIN = 5;
inline constexpr std::array<int, 5> INTERVALS_MIN{0, 2, 5, 10, 15};
inline constexpr std::string_view BAK_EXT = ".bak";

// The autosave interval of a stored setting: one of INTERVALS_MIN, else the
// default.
int interval_min(long long stored);

// ---------------------------------------------------------------- safe saving

enum class SaveFailure {
    ReadOnly,  // the target is read-only: nothing was tried
    Create,    // the temporary file (or, written directly, the target) could not be opened
    Write,     // a write, the flush or the disk sync failed (a full disk)
    Replace,   // the complete temporary file could not replace the target
    Changed,   // the target is no longer the file the save was told to replace (SaveOptions::expect)
};

// A failed save; what() is the Polish message "Nie można zapisać pliku
// „<path>”: <reason>.", the reason saying what happened as the system told
// it: "folder „…” nie istnieje", "brak miejsca na dysku", "brak uprawnień do
// zapisu w folderze", "dysk jest tylko do odczytu", "plik jest tylko do
// odczytu", "plik jest otwarty w innym programie" … The target is as it was
// before the save.
class SaveError : public UserError {
public:
    SaveError(SaveFailure kind, int os_error, const std::string& message, std::string reason = {},
              bool explained = false)
        : UserError(message), kind_(kind), os_error_(os_error), reason_(std::move(reason)), explained_(explained) {}
    SaveFailure kind() const { return kind_; }
    int os_error() const { return os_error_; }  // errno (or the Windows error code), 0 when none
    // The reason alone, without the file's name and the final stop.
    const std::string& reason() const { return reason_; }
    // The system said another program holds the file (a sharing or lock
    // violation on Windows, a busy file elsewhere).
    bool held_elsewhere() const;
    // The reason comes from what the system said, not only from the step
    // that failed.
    bool explained() const { return explained_; }

private:
    SaveFailure kind_;
    int os_error_;
    std::string reason_;
    bool explained_ = false;
};

// Where a save's bytes go. write() checks every write and throws SaveError
// on failure; a producer lets it pass.
class Sink {
public:
    virtual void write(std::string_view bytes) = 0;

protected:
    ~Sink() = default;
};

// Writes the whole content to the sink; may throw (the save is abandoned
// and the exception reaches the caller of safe_write unchanged).
using Producer = std::function<void(Sink&)>;

// What tells that a file changed on disk since it was read or written: the
// file's identity (its device and file number: another program's safe save,
// like this one's, puts a new file in the old one's place, which may have
// the same size and, on a coarse clock, the same time), its size and its
// modification time (to the nanosecond the file system keeps).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t file = 0;  // the inode, or the file index on Windows
    std::uintmax_t size = 0;
    std::int64_t mtime_ns = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// The stamp of the regular file at p (a symbolic link followed); none when
// there is none or it cannot be examined (gone, no access, a folder).
std::optional<FileStamp> file_stamp(const std::filesystem::path& p);

// The target as a save must still find it right before the new file takes
// its place: the file with this stamp, or no file at all.
struct ExpectedTarget {
    std::optional<FileStamp> stamp;
    friend bool operator==(const ExpectedTarget&, const ExpectedTarget&) = default;
};
// The target at p as it is now.
inline ExpectedTarget expect_as_now(const std::filesystem::path& p) { return {file_stamp(p)}; }

struct SaveOptions {
    // When the folder refuses the temporary file for lack of permission (a
    // folder where the user may rewrite the file but not create new ones),
    // write straight to the target instead. The content is then produced
    // into memory first, the disk space reserved and the old content copied
    // into the autosave folder as a copy of a session of its own (the
    // recovery offers it should the process die mid-way; refused when it
    // cannot be made); only then is the old file overwritten in one write,
    // flushed and its size checked. A failed write puts the old content
    // back (else its copy stays and the message names it); a complete one
    // removes the copy. Only DXF saving asks for it.
    bool direct_when_refused = false;
    // A fixed temporary file instead of the "~" name (small files replaced
    // through "<name>.tmp": the recent list, autosave descriptions).
    std::optional<std::filesystem::path> temp;
    // The target as the user agreed to replace it (an overwrite question
    // answered while the file was so). Compared once more right before the
    // rename (before the overwrite of a direct write): anything else there,
    // another program's save while this one wrote, stops the save with
    // SaveError kind Changed, the new content not put in place, the
    // temporary file removed and the target as that program left it. The
    // caller asks again. None: replaced whatever is there.
    std::optional<ExpectedTarget> expect;
    // Wait for the disk (the file and its folder synced) before returning.
    // Only a cache that is rebuilt when a file is damaged (the thumbnails)
    // goes without: the replace stays whole, a crash may only lose it.
    bool durable = true;
};

struct SaveResult {
    std::uint64_t bytes = 0;
    bool direct = false;  // written straight to the target (direct_when_refused)
};

// The longest file name the file systems take, in bytes of UTF-8 (NTFS
// counts 255 UTF-16 units, never more than the bytes).
inline constexpr std::size_t MAX_NAME_BYTES = 255;

// The name of a target's temporary file in the process of an id (decimal
// digits): "~", the target's name, ".", the id and ".tmp". Where that would
// pass MAX_NAME_BYTES (a name the file system still takes, the temporary
// one not), the target's name keeps only the start that fits, cut at a
// character's end, followed by "." and a number worked out from the whole
// name, so that long names beginning alike get temporary names of their
// own.
std::string temp_name(std::string_view target_name, std::string_view pid);
// Whether a file name is the temporary name of the target for the process
// id it ends in: one of that target's saves, the file of a killed one
// unless a save holds it. Any other name, however alike, is not.
bool is_temp_name_of(std::string_view name, std::string_view target_name);

// The temporary file of a target: its folder and temp_name of its name and
// this process's id.
std::filesystem::path temp_path(const std::filesystem::path& target);

// Removes the temporary files of a target (is_temp_name_of) that no save
// holds: those a killed save left. Every save does it first; the removal of
// an autosave copy does it too.
void remove_stale_temps(const std::filesystem::path& target);

SaveResult safe_write(const std::filesystem::path& target, const Producer& produce, const SaveOptions& options = {});
SaveResult safe_write(const std::filesystem::path& target, std::string_view bytes, const SaveOptions& options = {});

// Fault injection for tests: the hook runs before each step on a file of a
// save with the bytes written so far, and answers an error number to fail
// that step with (0: go on). It may also block, for a test that kills the
// saving process. Never set outside tests.
namespace testing {
enum class Step { Create, Write, Sync, Replace };
using FaultHook = std::function<int(Step step, std::uint64_t written)>;
void set_fault_hook(FaultHook hook);  // empty: none
}  // namespace testing

// ---------------------------------------------------------------- .bak copies

// The path with its last extension replaced by ".bak" (appended to a name
// without one).
std::filesystem::path bak_path(const std::filesystem::path& path);

// Copies an existing file to its bak_path, keeping its times and replacing
// an older copy; the .bak path, or none when the file does not exist, is
// its own .bak, or the copy failed (logged with the place "Kopia .bak").
// Never throws: a failed copy never stops a save.
std::optional<std::filesystem::path> make_bak(const std::filesystem::path& path);

// ---------------------------------------------------------------- sessions

// A description read back by the scan: the JSON object as written, with
// "_json" and "_dxf", the full paths of its two files (kept in memory only).
using Entry = nlohmann::ordered_json;
// Session id and its complete entries, oldest first; sessions in the order
// their first entry was met.
using Sessions = std::vector<std::pair<std::string, std::vector<Entry>>>;

// The autosave folder in the data folder; the data folder is always created,
// the autosave folder unless create is false. Throws the data folder's error.
std::filesystem::path backup_dir(bool create = true);

// "YYYYMMDD_HHMMSS_<pid>" of the current local time and process.
std::string new_session_id();
// Whether text has exactly that form (what a session id read from a file
// must have before it names any file).
bool is_session_id(std::string_view text);

std::filesystem::path lock_path(std::string_view session);
// The autosave folder, then session, "_" and key, without extension.
std::filesystem::path base_path(std::string_view session, int key);

// One session's lock file and, while held, the open file with its
// operating-system lock. Moving hands the lock over; destroying a held lock
// releases it (deleting the file).
class SessionLock {
public:
    explicit SessionLock(std::filesystem::path path);
    ~SessionLock();
    SessionLock(SessionLock&& other) noexcept;
    SessionLock& operator=(SessionLock&& other) noexcept;
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool held() const { return handle_ != NO_HANDLE; }
    // Takes the lock without waiting (creating the file); true when held
    // now. The file then holds the process id and a line feed.
    bool acquire();
    // Unlocks and closes; deletes the lock file when del. Errors are ignored.
    void release(bool del = true);

private:
#ifdef _WIN32
    using Handle = void*;
    static inline Handle const NO_HANDLE = nullptr;
#else
    using Handle = int;
    static constexpr Handle NO_HANDLE = -1;
#endif
    std::filesystem::path path_;
    Handle handle_ = NO_HANDLE;
};

// Takes another session's lock: the held lock when that session's process
// is gone, none while it runs (or for a text that is not a session id). A
// lock path that no process could lock (a folder, a FIFO: left by another
// program, or by hand) belongs to no running window: it is removed (when
// it can be) and a lock file made in its place.
std::optional<SessionLock> try_claim(std::string_view session);

// The description of one autosave copy: meta's keys first, then "session",
// "key" (as text), "time" (now, seconds since the epoch), "objects" and
// "bytes" (the size of the DXF copy, so that a copy cut short later is
// known). Written through "<base>.json.tmp". The caller writes the DXF copy
// first.
void write_description(std::string_view session, int key, std::size_t objects, const Entry& meta);

// Deletes "<base>.json", ".dxf" and ".json.tmp", and the temporary files of
// the copy a killed save left ("~<id>_<key>.dxf.<pid>.tmp"), ignoring errors.
void remove_autosave(std::string_view session, int key);
// Deletes every file of the session ("<id>_..." and its temporary files
// "~<id>_...") and, unless keep_lock, its lock file; errors are ignored.
void remove_session(std::string_view session, bool keep_lock = false);
// Deletes the entry's "_json" and then its "_dxf" file, ignoring errors.
void remove_entry(const Entry& entry);

// A description's text read as an entry of the file "<stem>.json": none
// unless it parses as an object whose "session" is a session id that
// equals the start of stem followed by "_". Only such a session ever names
// a lock file or a file to delete.
std::optional<Entry> entry_of(std::string_view text, std::string_view stem);

// Every complete autosave copy by session. A description counts only when
// it parses as an object, its DXF file exists, and its "session" is a
// session id that equals the start of its own file name: a crafted
// description cannot make any later step touch a file outside the folder.
// A description that is damaged (cut, not JSON, of another session) still
// offers the copy beside it when its own name is "<id>_<key>.json": the
// entry is then described from the files ("session" and "key" from the name,
// "time" from the copy's modification time) and marked "_damaged". A copy
// whose size differs from the "bytes" its description recorded is marked
// "_size_mismatch". (Keys beginning with "_" are kept in memory only.)
Sessions sessions_with_files();
// Session ids of lock files without a complete entry.
std::vector<std::string> stray_locks();
// Session ids that have a lock file or the temporary file of a copy
// ("~<id>_<key>.dxf.<pid>.tmp", left by a window killed while it wrote a
// tab's first copy) but no complete entry. A window removes the files of
// those whose lock it can take (the session is dead).
std::vector<std::string> stray_sessions();

// A text field of an entry; empty when missing or not a text (a description
// may have been edited by hand).
std::string entry_text(const Entry& e, const char* key);
// A path field of an entry ("file_path", "save_path", "image_path"), its
// bytes whole when they are not UTF-8 (core/services/path_json.h); empty
// when missing.
std::string entry_path(const Entry& e, const char* key);

// "<name> — autozapis DD.MM HH:MM · <n> obiektów", and a note when the
// saved or source file is newer than the copy or gone, when the copy's size
// is not the one recorded, or (instead of the count) when its description
// was damaged or its count is none a drawing can have.
std::string describe(const Entry& entry);

}  // namespace vm::backup
