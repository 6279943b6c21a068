// The old content of a file that a save is about to overwrite in place (a
// folder that refuses new files leaves neither a temporary file nor a .bak
// copy), kept in the autosave folder until the new content is whole on the
// disk. Not part of the interface: the safe-save routine's direct write
// (backup_save.cpp) is its one user.
//
// The copy is an autosave copy of a session of its own, whose lock the save
// holds while it writes: a save that dies half-way (a kill, a crash, power)
// leaves a complete copy with a lock nobody holds, which the next start
// offers in its recovery dialog like a crashed window's drawing. A save
// that completes removes the copy and its lock file.
//
//   KeptContent kept = KeptContent::keep(target, file);
//   if (kept.state() == KeptContent::State::Failed) ...refuse the save...
//   ...write in place...
//   kept.done();                 // whole on the disk: the copy goes
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/services/backup.h"

namespace vm::backup {

class KeptContent {
public:
    enum class State {
        Nothing,  // the file is empty or missing: nothing to lose
        Kept,     // the copy is complete and described
        Failed,   // the copy could not be made (the autosave folder refused it)
    };

    // The description's flag of such a copy (describe() words it).
    static constexpr const char* FLAG = "before_save";

    // Copies `file` (the target with its links followed) into the autosave
    // folder, described as the content of `target` before a save.
    static KeptContent keep(const std::filesystem::path& target, const std::filesystem::path& file);

    KeptContent(KeptContent&&) noexcept = default;
    KeptContent& operator=(KeptContent&&) noexcept = default;
    KeptContent(const KeptContent&) = delete;
    KeptContent& operator=(const KeptContent&) = delete;
    // Releases the lock; a copy not done with stays for the recovery.
    ~KeptContent() = default;

    State state() const { return state_; }
    // The DXF file of the copy (empty unless Kept).
    const std::filesystem::path& copy() const { return copy_; }
    // The copy's bytes read back; none when they cannot be read.
    std::optional<std::string> old_bytes() const;
    // The new content is whole: the copy, its description and its lock file go.
    void done();

private:
    explicit KeptContent(State s) : state_(s) {}

    State state_ = State::Nothing;
    std::string session_;
    std::optional<SessionLock> lock_;
    std::filesystem::path copy_;
};

// While one lives, the faults of the test seam (testing::set_fault_hook)
// pass this thread by: they stand for the target's folder, and the copy
// above is written elsewhere.
class HookPause {
public:
    HookPause();
    ~HookPause();
    HookPause(const HookPause&) = delete;
    HookPause& operator=(const HookPause&) = delete;
};

// The session id of a given time (seconds since the epoch) and this process.
std::string session_id_at(long long seconds);

// Streams a file's bytes into a sink; throws filesystem_error when it
// cannot be read.
void copy_file_into(const std::filesystem::path& from, Sink& sink);

// The process id a temporary file's name ends in ("~….<digits>.tmp", the
// form of temp_name); none for any other name.
std::optional<std::string_view> temp_pid(std::string_view name);

// Deletes a temporary file unless a save holds it (one a killed save left);
// errors are ignored.
void remove_unheld_temp(const std::filesystem::path& p);

}  // namespace vm::backup
