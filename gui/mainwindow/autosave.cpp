// Autosave while working and recovery after a crash. Every window runs one
// session: it holds the lock on its own lock file while it lives, and its
// timer writes a copy of every changed drawing into the autosave folder. The
// copies of a window that died stay behind with a lock nobody holds; 400 ms
// after a window is built (and from the menu) they are offered in the
// recovery dialog. The files, their names and the locks are core/services/backup.h's.
#include "gui/mainwindow/autosave.h"

#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QTime>
#include <QUndoStack>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/geom/num.h"
#include "core/services/app_config.h"
#include "core/services/errlog.h"
#include "core/services/errors.h"
#include "core/services/path_json.h"
#include "core/services/path_utf8.h"
#include "fileio/backup_dxf.h"
#include "fileio/dxf_writer.h"
#include "fileio/import_dispatch.h"
#include "gui/canvas/canvas.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/recovery_dialog.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/desktop.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

using Json = nlohmann::ordered_json;

constexpr int DONE_NOTICE_MS = 3000;
// Long enough to be read when the user looks up from the drawing.
constexpr int FAILURE_NOTICE_MS = 15000;
constexpr int INTERVAL_NOTICE_MS = 4000;
constexpr int MS_PER_MINUTE = 60000;
constexpr std::string_view INTERVAL_KEY = "backup/autosave_min";
constexpr std::string_view TEST_PERIOD_ENV = "VM_TEST_AUTOSAVE_MS";

// The session ids of this process's living windows. Two windows built within
// one second would get one id and write each other's files.
std::set<std::string>& ids_in_use() {
    static std::set<std::string> ids;
    return ids;
}

std::string unique_session_id() {
    for (;;) {
        std::string id = backup::new_session_id();
        if (!ids_in_use().count(id)) return id;
        QThread::msleep(100);  // the next second gives the next id
    }
}

// The autosave folder as the notice names it.
std::string autosave_folder_text() {
    try {
        return path_utf8::utf8_path(backup::backup_dir(false));
    } catch (const std::exception&) {  // no data folder: named as configured
        return std::string(backup::BACKUP_DIR);
    }
}

bool ends_with_dxf(const std::string& p) {
    return p.size() >= 4 && QString::fromStdString(p.substr(p.size() - 4)).compare(".dxf", Qt::CaseInsensitive) == 0;
}

Json text_or_null(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }
std::optional<std::string> path_text(const std::optional<std::filesystem::path>& p) {
    return p ? std::optional<std::string>(path_utf8::utf8_path(*p)) : std::nullopt;
}

// What stops the copies, in the user's words, and what tells one cause from
// another: the system's reason of a failed save, else the error's own text.
struct Failure {
    std::string cause;
    QString reason;
};

Failure failure_of(const std::exception& e) {
    if (const auto* s = dynamic_cast<const backup::SaveError*>(&e))
        return {"save:" + std::to_string(int(s->kind())) + ":" + s->reason(), QString::fromStdString(s->reason())};
    if (const auto* f = dynamic_cast<const std::filesystem::filesystem_error*>(&e))
        return {"folder:" + std::to_string(f->code().value()), "nie można utworzyć folderu autozapisu"};
    if (dynamic_cast<const UserError*>(&e)) return {std::string("user:") + e.what(), QString::fromUtf8(e.what())};
    // A copy is the whole drawing written in memory first: a huge drawing
    // whose history took the rest leaves none for it.
    if (dynamic_cast<const std::bad_alloc*>(&e)) return {"memory", "za mało pamięci"};
    return {"other", "nieoczekiwany błąd (szczegóły w pliku błędów)"};
}

}  // namespace

// ---- the session record ----------------------------------------------------

AutosaveSession::AutosaveSession(std::string id) : id_(std::move(id)) { ids_in_use().insert(id_); }

AutosaveSession::~AutosaveSession() { ids_in_use().erase(id_); }

bool AutosaveSession::take_lock() {
    if (lock_held()) return true;
    try {
        if (!lock_) lock_.emplace(backup::lock_path(id_));
        if (lock_->acquire()) return true;
        if (!failure_logged_)
            errlog::log_write("Blokada autozapisu: nie udało się zablokować pliku " +
                                  path_utf8::utf8_path(lock_->path()) +
                                  " — kopie tego okna powstają bez blokady, blokada będzie ponawiana przed każdym "
                                  "zapisem.",
                              "WARN");
    } catch (const std::exception&) {  // the autosave folder cannot be made
        if (!failure_logged_) errlog::log_exception("Blokada autozapisu");
    }
    failure_logged_ = true;
    return false;
}

backup::Sessions AutosaveSession::dead_sessions() {
    backup::Sessions all = backup::sessions_with_files();
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    backup::Sessions out;
    for (auto& [session, entries] : all) {
        if (session == id_) continue;
        if (!claimed_.count(session)) {
            // A lock that can be taken belongs to nobody alive.
            std::optional<backup::SessionLock> lock = backup::try_claim(session);
            if (!lock) continue;
            claimed_.emplace(session, std::move(*lock));
        }
        out.emplace_back(session, std::move(entries));
    }
    // Dead sessions without copies: their lock file and whatever a copy
    // killed while it was written left (its temporary file) go.
    for (const std::string& session : backup::stray_sessions()) {
        if (session == id_ || claimed_.count(session)) continue;
        if (std::optional<backup::SessionLock> lock = backup::try_claim(session)) {
            backup::remove_session(session, true);
            lock->release(true);
        }
    }
    return out;
}

bool AutosaveSession::failure_to_log(int key, const std::string& message) {
    const auto [it, first] = logged_failures_.try_emplace(key, message);
    if (first) return true;
    if (it->second == message) return false;
    it->second = message;
    return true;
}

void AutosaveSession::release_claimed(const std::string& session) {
    const auto it = claimed_.find(session);
    if (it == claimed_.end()) return;
    it->second.release(true);
    claimed_.erase(it);
}

void AutosaveSession::end() {
    if (timer) timer->stop();
    backup::remove_session(id_, true);
    if (lock_) lock_->release(true);
    lock_.reset();
    for (auto& [session, lock] : claimed_) lock.release(true);
    claimed_.clear();
}

int autosave_period_ms(int minutes) {
    bool ok = false;
    const int test_ms = qEnvironmentVariableIntValue(TEST_PERIOD_ENV.data(), &ok);
    if (ok && test_ms > 0) return test_ms;
    return minutes * MS_PER_MINUTE;
}

// ---- the timer -------------------------------------------------------------

void MainWindow::start_backup() {
    autosave_ = std::make_unique<AutosaveSession>(unique_session_id());
    autosave_->take_lock();
    auto* timer = new QTimer(this);
    autosave_->timer = timer;
    connect(timer, &QTimer::timeout, this, [this] { autosave_now(); });
    const auto stored = num::parse_int(settings_->value(qstr(INTERVAL_KEY)).toString().trimmed().toStdString());
    set_autosave_interval(stored ? backup::interval_min(*stored) : backup::DEFAULT_INTERVAL_MIN, false);
}

void MainWindow::start_recovery_check() {
    if (!autosave_) return;
    auto* once = new QTimer(this);
    once->setSingleShot(true);
    autosave_->start_check = once;
    connect(once, &QTimer::timeout, this, [this] { check_recovery(); });
    once->start(RECOVERY_DELAY_MS);
}

void MainWindow::set_autosave_interval(int minutes, bool remember) {
    if (!autosave_) return;
    const int m = backup::interval_min(minutes);
    autosave_->minutes = m;
    if (remember) settings_->setValue(qstr(INTERVAL_KEY), m);
    if (const auto it = acts_->autosave_actions.find(m); it != acts_->autosave_actions.end() && it->second)
        it->second->setChecked(true);
    if (autosave_->timer) {
        if (m > 0)
            autosave_->timer->start(autosave_period_ms(m));
        else
            autosave_->timer->stop();
    }
    if (remember)
        statusBar()->showMessage(m == 0 ? QString("Autozapis wyłączony") : QString("Autozapis co %1 min").arg(m),
                                 INTERVAL_NOTICE_MS);
}

Json MainWindow::autosave_meta(const DocTab& t) const {
    const Document& d = t.doc();
    Json m = Json::object();
    m["title"] = t.title().toStdString();
    // Paths keep their bytes even when they are not UTF-8: a restored
    // drawing must belong to its own file again.
    path_json::put(m, "file_path", d.file_path);
    path_json::put(m, "save_path", path_text(t.save_path));
    m["version"] = text_or_null(t.save_version ? t.save_version : d.dxf_version);
    path_json::put(m, "image_path", path_text(t.image_path));
    m["app"] = app_config::app_name() + " " + app_config::app_version();
    return m;
}

int MainWindow::autosave_now(bool force) {
    if (!autosave_) return 0;
    // A window that could not take its lock tries again before each write.
    autosave_->take_lock();
    int written = 0;
    std::optional<Failure> failed;
    for (DocTab* t : doc_tabs_) {
        if (!t->undo() || !t->unsaved()) continue;
        if (!force && t->has_autosave && t->autosaved_gen == t->gen) continue;
        const Document& d = t->doc();
        if (d.entities.empty() && d.underlays.empty()) continue;
        try {
            backup::write_autosave(autosave_->id(), t->key, d, autosave_meta(*t));
            autosave_->copy_written(t->key);
            t->has_autosave = true;
            t->autosaved_gen = t->gen;
            ++written;
        } catch (const std::exception& e) {  // one tab's failure never stops the others
            if (autosave_->failure_to_log(t->key, e.what())) errlog::log_exception("Autozapis");
            if (!failed) failed = failure_of(e);
        }
    }
    const QString done = QTime::currentTime().toString("HH:mm") + " — " + QString::number(written) + " rys.";
    if (failed) {
        // Said once per cause: a user who trusts the copies must know that
        // none are made, but not be told so again at every tick.
        if (autosave_->failure != failed->cause) {
            autosave_->failure = failed->cause;
            statusBar()->showMessage("Autozapis nie działa: " + failed->reason + " (folder „" +
                                         QString::fromStdString(autosave_folder_text()) + "”).",
                                     FAILURE_NOTICE_MS);
        }
    } else if (written > 0) {
        if (!autosave_->failure.empty()) {
            autosave_->failure.clear();
            statusBar()->showMessage("Autozapis znowu działa: " + done, FAILURE_NOTICE_MS);
        } else {
            statusBar()->showMessage("Autozapis " + done, DONE_NOTICE_MS);
        }
    }
    return written;
}

void MainWindow::drop_autosave(DocTab* t) {
    if (!t || !t->has_autosave || !autosave_) return;
    try {
        backup::remove_autosave(autosave_->id(), t->key);
    } catch (const std::exception&) {  // the autosave folder cannot be reached
        errlog::log_exception("Autozapis");
    }
    t->has_autosave = false;
}

void MainWindow::end_backup() {
    if (!autosave_) return;
    try {
        autosave_->end();
    } catch (const std::exception&) {
        errlog::log_exception("Zamknięcie autozapisu");
    }
}

// ---- recovery --------------------------------------------------------------

void MainWindow::check_recovery(bool manual) {
    // One check at a time: its dialog's own loop may let the check at
    // start fire.
    if (!autosave_ || autosave_->checking) return;
    autosave_->checking = true;
    const struct Done {
        AutosaveSession& s;
        ~Done() { s.checking = false; }
    } done{*autosave_};
    backup::Sessions dead;
    try {
        dead = autosave_->dead_sessions();
    } catch (const std::exception&) {  // a folder that cannot be read ends the check silently
        errlog::log_exception("Sprawdzanie autozapisu");
        return;
    }
    std::vector<backup::Entry> entries;
    std::string ids;
    for (const auto& [session, list] : dead) {
        entries.insert(entries.end(), list.begin(), list.end());
        ids += (ids.empty() ? "" : ", ") + session;
    }
    if (entries.empty()) {
        if (manual) boxes::information(this, "Kopia bezpieczeństwa", "Brak rysunków do przywrócenia.");
        return;
    }
    errlog::log_write("Znaleziono autozapis po awarii: " + num::int_text(static_cast<long long>(entries.size())) +
                          " rys. (" + ids + ")",
                      "WARN");

    RecoveryDialog dialog(entries, this);
    dialog.exec();
    switch (dialog.choice()) {
        case RecoveryDialog::Choice::Restore: {
            // An entry left unticked stays for the next start, as with
            // "Później": the user was told of no deletion.
            std::vector<std::pair<backup::Entry, QPointer<DocTab>>> restored;
            for (const backup::Entry& e : dialog.checked())
                if (restore_autosave(e)) restored.emplace_back(e, tab_);
            if (restored.empty()) break;
            autosave_now(true);
            // The old copy goes only once this window's own copy of the drawing
            // is on disk: a second crash must still find one of them.
            for (const auto& [e, t] : restored) {
                const bool protected_now = t && ((t->has_autosave && t->autosaved_gen == t->gen) ||
                                                 (t->doc().entities.empty() && t->doc().underlays.empty()));
                if (protected_now) backup::remove_entry(e);
            }
            show_prompt("Przywrócono " + QString::number(restored.size()) +
                        " rys. z autozapisu — sprawdź i zapisz (Ctrl+S).");
            break;
        }
        case RecoveryDialog::Choice::Delete:
            for (const backup::Entry& e : entries) backup::remove_entry(e);
            show_prompt("Kopie z autozapisu usunięte.");
            break;
        case RecoveryDialog::Choice::Later: break;
    }
    // A dead session without copies left goes whole; the others keep their
    // copies without a lock file until a later check.
    const backup::Sessions left = backup::sessions_with_files();
    for (const auto& [session, list] : dead) {
        const bool has_copies =
            std::any_of(left.begin(), left.end(), [&](const auto& s) { return s.first == session; });
        if (!has_copies) backup::remove_session(session, true);
        autosave_->release_claimed(session);
    }
}

bool MainWindow::restore_autosave(const Json& entry) {
    const std::string dxf = backup::entry_text(entry, "_dxf");
    import_dispatch::Imported r;
    try {
        r = import_dispatch::import_any(dxf);
    } catch (const std::exception& e) {
        errlog::log_exception("Przywracanie autozapisu");
        boxes::critical(
            this, "Przywracanie",
            "Nie udało się odczytać kopii:\n" + QString::fromStdString(dxf) + "\n\n" + QString::fromUtf8(e.what()));
        return false;
    }
    DocTab* t = fresh_tab();
    Document& nd = *r.doc;
    // The drawing belongs to its saved or source DXF again, so that Ctrl+S
    // asks before overwriting it; never to the copy in the autosave folder.
    const std::string save_path = backup::entry_path(entry, "save_path");
    const std::string file_path = backup::entry_path(entry, "file_path");
    const std::string first = !save_path.empty() ? save_path : file_path;
    if (ends_with_dxf(first))
        nd.file_path = first;
    else if (!file_path.empty())
        nd.file_path = file_path;
    else
        nd.file_path.reset();
    const std::string version = backup::entry_text(entry, "version");
    if (dxf_writer::is_dxf_version(version))
        nd.dxf_version = version;
    else
        nd.dxf_version.reset();
    t->save_version = nd.dxf_version;
    const std::string image = backup::entry_path(entry, "image_path");
    if (!image.empty())
        t->image_path = path_utf8::fs_path(image);
    else
        t->image_path.reset();
    // The tab's scale as it was, not as a file from elsewhere would give it.
    backup::restore_settings(entry, nd);
    t->doc().replace_contents(nd);
    // Unsaved: no state of the history is the saved one.
    t->undo()->resetClean();
    show_new_contents(t);
    errlog::log_write("Przywrócono z autozapisu: " + backup::describe(entry));
    return true;
}

void MainWindow::show_backup_folder() {
    try {
        desktop::open_url(QUrl::fromLocalFile(QString::fromStdString(path_utf8::utf8_path(backup::backup_dir(true)))));
    } catch (const std::exception&) {  // the data folder cannot be made
        errlog::log_exception("Folder autozapisu");
    }
}

}  // namespace vm
