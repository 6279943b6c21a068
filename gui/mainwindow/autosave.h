// One main window's autosave session: the session id that names its copies,
// the lock it holds on its own lock file while it lives, the locks it took
// over from dead sessions while their copies are offered, and the timer with
// its interval. The window's flows (autosave.cpp) keep all of it here.
//
//   AutosaveSession s(backup::new_session_id());
//   s.take_lock();                        // at the start, again before each write while not held
//   for (auto& [id, entries] : s.dead_sessions()) ...   // copies of crashed windows
//   s.release_claimed(id);                // that session's lock file goes
//
// GUI thread only.
#pragma once

#include <QPointer>
#include <QTimer>

#include <map>
#include <optional>
#include <string>

#include "core/services/backup.h"

namespace vm {

class AutosaveSession {
public:
    explicit AutosaveSession(std::string id);
    ~AutosaveSession();
    AutosaveSession(const AutosaveSession&) = delete;
    AutosaveSession& operator=(const AutosaveSession&) = delete;

    const std::string& id() const { return id_; }
    bool lock_held() const { return lock_ && lock_->held(); }

    // Takes this session's lock when it is not held; true when held now. A
    // failure is written to the log the first time only ("Blokada
    // autozapisu"): a window without its lock goes on writing copies and
    // tries again before each write.
    bool take_lock();

    // The sessions of dead windows with their complete copies, by session
    // id, entries oldest first; their locks are held (claimed) from now on.
    // Living windows' sessions (their lock cannot be taken) are skipped;
    // lock files of dead sessions without copies are removed on the way.
    // File-system errors reach the caller.
    backup::Sessions dead_sessions();
    bool claimed(const std::string& session) const { return claimed_.count(session) > 0; }
    // Releases a claimed lock, which deletes that session's lock file.
    void release_claimed(const std::string& session);
    // The normal close: this session's files but the lock removed, the own
    // lock and every claimed one released (their files deleted).
    void end();

    QPointer<QTimer> timer;
    int minutes = backup::DEFAULT_INTERVAL_MIN;
    // The single shot of the check at start (RECOVERY_DELAY_MS).
    QPointer<QTimer> start_check;
    // A check is running (its dialog open): another one waits for none.
    bool checking = false;
    // The cause of the last failed tick that was said in the status bar;
    // empty while copies are written.
    std::string failure;
    // Whether a tab's failed copy goes to the log: its first failure, one
    // whose message is not the one last logged for that tab, or the first
    // after its copy was written again. A failure repeats at every tick, and
    // its stack trace once tells all.
    bool failure_to_log(int key, const std::string& message);
    // The tab's copy was written: its next failure is logged again.
    void copy_written(int key) { logged_failures_.erase(key); }

private:
    std::string id_;
    std::optional<backup::SessionLock> lock_;
    std::map<std::string, backup::SessionLock> claimed_;
    bool failure_logged_ = false;
    std::map<int, std::string> logged_failures_;  // by tab key
};

// The timer's period for an interval of minutes: minutes × 60 000 ms, or the
// milliseconds of VM_TEST_AUTOSAVE_MS when the tests set it.
int autosave_period_ms(int minutes);

}  // namespace vm
