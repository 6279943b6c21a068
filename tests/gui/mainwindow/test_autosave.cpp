// Autosave in the real window: which tabs the timer copies and when a copy
// goes (saving, undoing to the saved state, closing), the description
// written with it, the interval and its setting, one tab's failure, the
// session lock taken again after a failure, the copy at once after an
// uncaught error; the search for dead sessions
// (living ones skipped, stale lock files removed), restoring one copy, and
// the recovery check with its two mends: an unticked copy stays, and a
// restored copy goes only once this window's own copy is written.
#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/services/app_config.h"
#include "core/services/backup.h"
#include "core/services/errlog.h"
#include "core/services/recent.h"
#include "fileio/backup_dxf.h"
#include "gui/crash.h"
#include "gui/dialogs/save_dialog.h"
#include "gui/error_dialog.h"
#include "gui/mainwindow/autosave.h"
#include "gui/mainwindow/recovery_dialog.h"
#include "gui/mainwindow/window_fixture.h"

namespace vm::test {
namespace {

using Json = nlohmann::ordered_json;

class Autosave : public FileFlowsTest {
protected:
    const std::string& session() const { return w->autosave_session()->id(); }
    fs::path copy_of(const DocTab* t, const char* ext) const {
        fs::path p = backup::base_path(session(), t->key);
        p += ext;
        return p;
    }
    bool has_copy(const DocTab* t) const { return fs::exists(copy_of(t, ".dxf")) && fs::exists(copy_of(t, ".json")); }
    std::string log() const { return read_all(data_.path() / "vellomar_log.txt"); }
    // A new window after the old one is gone (a settings value read at start).
    void rebuild() {
        w.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w = std::make_unique<MainWindow>();
        hold_start_check();
    }
};

// A copy a dead window left: its lock file without a holder, the drawing of
// `lines` lines under key 1.
Json dead_copy(const std::string& session, int lines, Json meta = Json::object()) {
    backup::SessionLock lock(backup::lock_path(session));
    lock.acquire();
    lock.release(false);  // the file stays, as a killed process leaves it
    Document d;
    for (int i = 0; i < lines; ++i) d.add(std::make_shared<Line>(Pt{0.0, double(i)}, Pt{50.0, double(i)}));
    if (!meta.contains("title")) meta["title"] = "Nowy 1";
    backup::write_autosave(session, 1, d, meta);
    for (const auto& [id, entries] : backup::sessions_with_files())
        if (id == session) return entries.front();
    return nullptr;
}

// Answers the recovery dialog the next time it is shown: `prepare` may untick
// rows, then the button is pressed.
void answer_recovery(const QString& button, std::function<void(QListWidget&)> prepare = {}) {
    when_shown<RecoveryDialog>([=](RecoveryDialog& d) {
        if (prepare) prepare(*d.findChild<QListWidget*>("entries"));
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == button) b->click();
    });
}

TEST_F(Autosave, CopiesFollowTheChangesOfEachTabAndGoWhenTheyAreSavedUndoneOrClosed) {
    DocTab* t = w->tab();
    const fs::path saved = dir() / "a.dxf";
    struct Step {
        const char* what;
        std::function<void()> act;
        bool force;
        int written;
        bool copy;
    };
    const Step steps[] = {
        {"a new empty drawing", [] {}, false, 0, false},
        {"a line", [&] { draw_line(t); }, false, 1, true},
        {"nothing changed", [] {}, false, 0, true},
        {"nothing changed, forced", [] {}, true, 1, true},
        {"saved", [&] { ASSERT_TRUE(w->write_dxf(*w->tab(), saved, "R2010")); }, false, 0, false},
        {"changed again", [&] { draw_line(t, 20); }, false, 1, true},
        {"undone to the saved state", [&] { t->undo()->undo(); }, false, 0, false},
        {"redone", [&] { t->undo()->redo(); }, false, 1, true},
        {"everything deleted: nothing to copy",
         [&] {
             std::vector<int> ids;
             for (const EntityPtr& e : t->doc().entities) ids.push_back(e->id);
             qt_undo::push(*t->undo(), std::make_unique<DeleteEntitiesCmd>(t->doc(), ids));
         },
         true, 0, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        w->statusBar()->clearMessage();
        EXPECT_EQ(w->autosave_now(s.force), s.written);
        EXPECT_EQ(has_copy(t), s.copy);
        EXPECT_EQ(t->has_autosave, s.copy);
        if (s.written) {
            EXPECT_EQ(t->autosaved_gen, t->gen);
            EXPECT_TRUE(QRegularExpression("^Autozapis \\d\\d:\\d\\d — 1 rys\\.$").match(status_text()).hasMatch())
                << status_text().toStdString();
        } else {
            EXPECT_EQ(status_text(), "");
        }
    }
    // The description of the saved drawing's copy.
    draw_line(t, 40);
    w->autosave_now();
    const Json meta = Json::parse(read_all(copy_of(t, ".json")));
    EXPECT_EQ(meta["title"], "a.dxf");
    EXPECT_EQ(meta["file_path"], nullptr);
    EXPECT_EQ(meta["save_path"], saved.string());
    EXPECT_EQ(meta["version"], "R2010");
    EXPECT_EQ(meta["image_path"], nullptr);
    EXPECT_EQ(meta["app"], app_config::app_name() + " " + app_config::app_version());
    EXPECT_EQ(meta["session"], session());
    EXPECT_EQ(meta["key"], "1");
    EXPECT_EQ(meta["objects"], 1);
    // Closing the tab (its changes discarded) takes its copy with it.
    answers.push_back("discard");
    ASSERT_TRUE(w->close_tab());
    EXPECT_FALSE(fs::exists(copy_of(t, ".dxf")));
    // The window's own lock stays while it lives.
    EXPECT_EQ(names_in(autosave_dir()), std::vector<std::string>{session() + ".lock"});
}

TEST_F(Autosave, EveryChangedTabGetsItsCopyAndOneTabsFailureStopsNoOther) {
    DocTab* first = w->tab();
    draw_line(first);
    DocTab* second = w->new_file();
    draw_line(second);
    draw_line(second, 30);
    int creates = 0;
    backup::testing::set_fault_hook([&](backup::testing::Step s, std::uint64_t) {
        return s == backup::testing::Step::Create && ++creates == 1 ? EIO : 0;
    });
    EXPECT_EQ(w->autosave_now(), 1);
    backup::testing::set_fault_hook({});
    EXPECT_FALSE(has_copy(first));
    EXPECT_TRUE(has_copy(second));
    EXPECT_NE(log().find("Autozapis"), std::string::npos) << log();
    // The failed tab is tried again at the next tick.
    EXPECT_EQ(w->autosave_now(), 1);
    EXPECT_TRUE(has_copy(first));
    EXPECT_EQ(Json::parse(read_all(copy_of(second, ".json")))["title"], "Nowy 2");
}

TEST_F(Autosave, AnUncaughtErrorCopiesTheChangedDrawingsAtOnceEvenWithTheTimerOff) {
    w->set_autosave_interval(0, false);
    ASSERT_FALSE(w->autosave_session()->timer->isActive());
    DocTab* t = w->tab();
    draw_line(t);
    crash::handle_exception(std::make_exception_ptr(std::runtime_error("próba")));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(has_copy(t));
    EXPECT_EQ(t->autosaved_gen, t->gen);
    EXPECT_EQ(prompt(), qs(MainWindow::RECOVERED));
    if (ErrorDialog* d = crash::open_dialog()) d->primary_button()->click();
    QApplication::processEvents();
}

TEST_F(Autosave, TheIntervalIsOneOfTheAllowedMinutesStoredAndTickedWhenChosen) {
    EXPECT_EQ(w->autosave_session()->minutes, 5);
    EXPECT_EQ(w->autosave_session()->timer->interval(), 5 * 60000);
    EXPECT_TRUE(w->autosave_session()->timer->isActive());
    // The window's exclusive entries, one per allowed interval.
    const auto& entries = w->acts().autosave_actions;
    ASSERT_EQ(entries.size(), std::size(backup::INTERVALS_MIN));
    EXPECT_TRUE(entries.at(5)->isChecked());
    struct Case {
        int minutes;
        bool remember;
        int stored;
        bool running;
        QString says;
    };
    const Case cases[] = {
        {10, true, 10, true, "Autozapis co 10 min"},
        {0, true, 0, false, "Autozapis wyłączony"},
        {7, true, 5, true, "Autozapis co 5 min"},
        {15, true, 15, true, "Autozapis co 15 min"},
        {2, false, 15, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        w->statusBar()->clearMessage();
        w->set_autosave_interval(c.minutes, c.remember);
        const int m = backup::interval_min(c.minutes);
        EXPECT_EQ(w->autosave_session()->minutes, m);
        EXPECT_EQ(w->settings().value("backup/autosave_min").toInt(), c.stored);
        EXPECT_EQ(w->autosave_session()->timer->isActive(), c.running);
        if (c.running) {
            EXPECT_EQ(w->autosave_session()->timer->interval(), m * 60000);
        }
        EXPECT_EQ(status_text(), c.says);
        for (const auto& [minutes, a] : entries) EXPECT_EQ(a->isChecked(), minutes == m) << minutes;
    }
    // At the start the stored value is read; anything not allowed is 5; the
    // tests' switch sets the period in milliseconds.
    const std::pair<QString, int> stored[] = {{"15", 15}, {"0", 0}, {"3", 5}, {"dziesięć", 5}, {"10.0", 5}};
    for (const auto& [text, minutes] : stored) {
        SCOPED_TRACE(text.toStdString());
        w->settings().setValue("backup/autosave_min", text);
        rebuild();
        EXPECT_EQ(w->autosave_session()->minutes, minutes);
        EXPECT_EQ(status_text(), "");
    }
    const ScopedEnv fast("VM_TEST_AUTOSAVE_MS", "250");
    w->settings().setValue("backup/autosave_min", "10");
    rebuild();
    EXPECT_EQ(w->autosave_session()->timer->interval(), 250);
}

TEST_F(Autosave, ASessionWithoutItsLockTriesAgainBeforeEachWriteAndLogsOnce) {
    const std::string id = "20200101_000000_424242";
    auto holder = std::make_unique<backup::SessionLock>(backup::lock_path(id));  // another window's hold
    ASSERT_TRUE(holder->acquire());
    AutosaveSession s(id);
    EXPECT_FALSE(s.take_lock());
    EXPECT_FALSE(s.take_lock());
    EXPECT_FALSE(s.lock_held());
    const std::string l = log();
    const auto first = l.find("Blokada autozapisu");
    ASSERT_NE(first, std::string::npos) << l;
    EXPECT_EQ(l.find("Blokada autozapisu", first + 1), std::string::npos) << l;
    holder.reset();  // the other one lets go (deleting the file)
    EXPECT_TRUE(s.take_lock());
    EXPECT_TRUE(fs::exists(backup::lock_path(id)));
    // The window's own session took its lock at the start.
    EXPECT_TRUE(w->autosave_session()->lock_held());
}

TEST_F(Autosave, TheSearchSkipsLivingSessionsTakesDeadOnesAndRemovesStaleLocks) {
    const std::string dead = "20200101_000000_1", living = "20200101_000000_2", stale = "20200101_000000_3";
    dead_copy(dead, 2);
    dead_copy(living, 1);
    backup::SessionLock alive(backup::lock_path(living));
    ASSERT_TRUE(alive.acquire());
    {
        backup::SessionLock l(backup::lock_path(stale));
        l.acquire();
        l.release(false);
    }
    draw_line(w->tab());
    w->autosave_now();  // the window's own copy is never offered to it
    AutosaveSession& s = *w->autosave_session();
    const backup::Sessions found = s.dead_sessions();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, dead);
    ASSERT_EQ(found[0].second.size(), 1u);
    EXPECT_EQ(found[0].second[0]["objects"], 2);
    EXPECT_TRUE(s.claimed(dead));
    EXPECT_FALSE(fs::exists(backup::lock_path(stale)));
    EXPECT_TRUE(fs::exists(backup::lock_path(living)));
    // Found again while claimed; released, its lock file goes.
    EXPECT_EQ(s.dead_sessions().size(), 1u);
    s.release_claimed(dead);
    EXPECT_FALSE(s.claimed(dead));
    EXPECT_FALSE(fs::exists(backup::lock_path(dead)));
}

TEST_F(Autosave, ARestoredCopyBelongsToItsSourceAgainAndIsUnsaved) {
    const fs::path plan = dir() / "plan.dxf";
    struct Case {
        const char* what;
        Json meta;
        std::optional<std::string> file_path;
        std::optional<std::string> version;
        QString tab;
        bool asks;  // Ctrl+S asks before overwriting the source
    };
    const Case cases[] = {
        {"saved as DXF, read from SVG",
         {{"title", "plan.dxf"},
          {"file_path", (dir() / "plan.svg").string()},
          {"save_path", plan.string()},
          {"version", "R2000"}},
         plan.string(),
         "R2000",
         "plan.dxf *",
         true},
        {"read from SVG, never saved",
         {{"title", "plan.svg"}, {"file_path", (dir() / "plan.svg").string()}, {"save_path", nullptr}},
         (dir() / "plan.svg").string(),
         std::nullopt,
         "plan.svg *",
         false},
        {"a version that cannot be written",
         {{"title", "stary.dxf"}, {"file_path", (dir() / "stary.dxf").string()}, {"version", "R14"}},
         (dir() / "stary.dxf").string(),
         std::nullopt,
         "stary.dxf *",
         true},
        {"an image tab",
         {{"title", "foto.png (podkład)"}, {"image_path", (dir() / "foto.png").string()}},
         std::nullopt,
         std::nullopt,
         "foto.png (podkład) *",
         false},
    };
    int n = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json entry = dead_copy("20200101_000000_" + std::to_string(n++), 3, c.meta);
        ASSERT_TRUE(entry.is_object());
        ASSERT_TRUE(w->restore_autosave(entry));
        EXPECT_EQ(w->doc_bar().tabText(w->doc_bar().currentIndex()), c.tab);
        EXPECT_EQ(w->doc().file_path, c.file_path);
        EXPECT_EQ(w->doc().dxf_version, c.version);
        EXPECT_EQ(w->tab()->save_version, c.version);
        EXPECT_FALSE(w->tab()->save_path);
        EXPECT_EQ(w->doc().entities.size(), 3u);
        EXPECT_EQ(w->undo().count(), 0);
        EXPECT_FALSE(w->undo().isClean());
        shown.clear();
        // Asked, answered with Anuluj; else Save As opens, and is cancelled.
        bool save_as = false;
        if (!c.asks)
            when_shown<dialogs::SaveAsDialog>([&](dialogs::SaveAsDialog& d) {
                save_as = true;
                d.reject();
            });
        w->save();
        EXPECT_EQ(save_as, !c.asks);
        EXPECT_EQ(shown.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_TRUE(shown[0].text.startsWith("Nadpisać plik?\n\n" + QString::fromStdString(*c.file_path)));
        }
        EXPECT_TRUE(fs::exists(backup::entry_text(entry, "_dxf")));  // removed only by the check
    }
    EXPECT_EQ(w->doc_tabs().size(), 4u);  // the first copy took the pristine tab
    EXPECT_NE(log().find("Przywrócono z autozapisu: plan.dxf — autozapis "), std::string::npos) << log();

    // A copy that cannot be read: the box, its files kept, no tab added.
    const Json bad = dead_copy("20200101_000000_99", 1);
    write_file(backup::entry_text(bad, "_dxf"), "AC1015");
    shown.clear();
    EXPECT_FALSE(w->restore_autosave(bad));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Przywracanie");
    EXPECT_TRUE(shown[0].text.startsWith("Nie udało się odczytać kopii:\n" +
                                         QString::fromStdString(backup::entry_text(bad, "_dxf")) + "\n\n"));
    EXPECT_EQ(w->doc_tabs().size(), 4u);
    EXPECT_TRUE(fs::exists(backup::entry_text(bad, "_json")));
}

TEST_F(Autosave, TheCheckKeepsUntickedCopiesAndDropsRestoredOnesOnlyOnceTheirNewCopyIsWritten) {
    // Nothing to recover: the menu's check says so, the automatic one is silent.
    w->check_recovery();
    EXPECT_TRUE(shown.empty());
    w->check_recovery(true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Kopia bezpieczeństwa");
    EXPECT_EQ(shown[0].text, "Brak rysunków do przywrócenia.");

    const std::string a = "20200101_000000_1", b = "20200101_000000_2";
    const Json first = dead_copy(a, 2, {{"title", "pierwszy"}});
    const Json second = dead_copy(b, 3, {{"title", "drugi"}});
    // Both ticked; this window's copies cannot be written.
    backup::testing::set_fault_hook(
        [](backup::testing::Step s, std::uint64_t) { return s == backup::testing::Step::Create ? EIO : 0; });
    answer_recovery("Przywróć zaznaczone", [](QListWidget& list) { list.item(1)->setCheckState(Qt::Unchecked); });
    w->check_recovery();
    backup::testing::set_fault_hook({});
    EXPECT_EQ(prompt(), "Przywrócono 1 rys. z autozapisu — sprawdź i zapisz (Ctrl+S).");
    EXPECT_EQ(tab_texts(), QStringList{"Nowy 1 *"});
    EXPECT_EQ(w->doc().entities.size(), 2u);
    EXPECT_NE(log().find("Znaleziono autozapis po awarii: 2 rys. (" + a + ", " + b + ")"), std::string::npos);
    // The restored drawing has no copy of this window yet, so its old copy
    // stays; the unticked one stays too. Neither session keeps a lock file.
    EXPECT_TRUE(fs::exists(backup::entry_text(first, "_dxf")));
    EXPECT_TRUE(fs::exists(backup::entry_text(second, "_dxf")));
    EXPECT_FALSE(fs::exists(backup::lock_path(a)));
    EXPECT_FALSE(fs::exists(backup::lock_path(b)));
    EXPECT_FALSE(w->autosave_session()->claimed(a));

    // Offered again; restored with a working disk, the old copy goes once
    // this window's copy is there, and the unticked one is still kept.
    answer_recovery("Przywróć zaznaczone", [](QListWidget& list) {
        ASSERT_EQ(list.count(), 2);
        list.item(1)->setCheckState(Qt::Unchecked);
    });
    w->check_recovery(true);
    EXPECT_EQ(tab_texts(), (QStringList{"Nowy 1 *", "Nowy 2 *"}));
    EXPECT_FALSE(fs::exists(backup::entry_text(first, "_dxf")));
    EXPECT_FALSE(fs::exists(backup::entry_text(first, "_json")));
    EXPECT_TRUE(has_copy(w->tab()));
    EXPECT_TRUE(fs::exists(backup::entry_text(second, "_dxf")));

    // "Później" leaves it; "Usuń" removes it.
    answer_recovery("Później");
    w->check_recovery();
    EXPECT_TRUE(fs::exists(backup::entry_text(second, "_dxf")));
    answer_recovery("Usuń");
    w->check_recovery();
    EXPECT_EQ(prompt(), "Kopie z autozapisu usunięte.");
    EXPECT_FALSE(fs::exists(backup::entry_text(second, "_dxf")));
    EXPECT_FALSE(fs::exists(backup::entry_text(second, "_json")));
    EXPECT_EQ(tab_texts(), (QStringList{"Nowy 1 *", "Nowy 2 *"}));
}

TEST_F(Autosave, TheCheckAtStartFiringWhileTheMenusCheckIsOpenOffersNothingTwice) {
    const Json copy = dead_copy("20200101_000000_1", 1);
    // The check at start comes due while the dialog of the menu's check is
    // open (its own event loop runs the timer).
    w->autosave_session()->start_check->start(0);
    std::size_t dialogs_open = 0;
    when_shown<RecoveryDialog>([&](RecoveryDialog&) {
        std::vector<RecoveryDialog*> open;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<RecoveryDialog*>(top); d && d->isVisible()) open.push_back(d);
        dialogs_open = open.size();
        for (RecoveryDialog* d : open) d->reject();  // "Później" in every one of them
    });
    w->check_recovery(true);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_open, 1u);
    EXPECT_FALSE(w->autosave_session()->start_check->isActive());
    std::size_t warnings = 0;
    for (std::size_t at = log().find("Znaleziono autozapis po awarii"); at != std::string::npos;
         at = log().find("Znaleziono autozapis po awarii", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u);
    // Left for later, and offered again by the next check.
    EXPECT_TRUE(fs::exists(backup::entry_text(copy, "_dxf")));
    answer_recovery("Później");
    w->check_recovery(true);
    EXPECT_TRUE(shown.empty());  // no "Brak rysunków do przywrócenia."
}

TEST_F(Autosave, TheRecoveryDialogListsTheCopiesAsLaidOut) {
    std::vector<backup::Entry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back(dead_copy("20200101_000000_" + std::to_string(i + 1), 1,
                                    {{"title", "r" + std::to_string(i)},
                                     {"save_path", i == 0 ? Json((dir() / "r0.dxf").string()) : Json(nullptr)}}));
    struct Case {
        std::size_t n;
        QString header;
        int max_list_h;
    };
    const Case cases[] = {
        {1, "Znaleziono niezapisany rysunek z autozapisu:", 28 + 12},
        {3, "Znaleziono niezapisane rysunki z autozapisu (3):", 3 * 28 + 12},
        {10, "Znaleziono niezapisane rysunki z autozapisu (10):", 8 * 28 + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        RecoveryDialog d(std::vector<backup::Entry>(entries.begin(), entries.begin() + static_cast<long>(c.n)));
        EXPECT_EQ(d.windowTitle(), "Przywracanie rysunków");
        EXPECT_EQ(d.minimumWidth(), 560);
        const QString header = d.findChild<QLabel*>("header")->text();
        EXPECT_EQ(
            header,
            "<b>Program nie został poprawnie zamknięty</b> (błąd, zanik prądu, wyłączenie komputera).<br>" + c.header);
        auto* list = d.findChild<QListWidget*>("entries");
        EXPECT_EQ(list->maximumHeight(), c.max_list_h);
        ASSERT_EQ(list->count(), static_cast<int>(c.n));
        for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
        EXPECT_TRUE(list->item(0)->text().startsWith("r0.dxf — autozapis "));
        EXPECT_TRUE(list->item(0)->text().endsWith(" · 1 obiektów  (pliku źródłowego już nie ma)"))
            << list->item(0)->text().toStdString();
        EXPECT_EQ(list->item(0)->toolTip(), QString::fromStdString((dir() / "r0.dxf").string()));
        if (c.n > 1) {
            EXPECT_EQ(list->item(1)->toolTip(), "Rysunek nie był jeszcze zapisany");
        }
        EXPECT_EQ(d.findChild<QLabel*>("note")->styleSheet(), "color: #5A554E;");
        auto* box = d.findChild<QDialogButtonBox*>();
        std::map<std::string, QDialogButtonBox::ButtonRole> roles;
        for (QAbstractButton* btn : box->buttons()) roles[btn->text().toStdString()] = box->buttonRole(btn);
        EXPECT_EQ(roles, (std::map<std::string, QDialogButtonBox::ButtonRole>{
                             {"Później", QDialogButtonBox::RejectRole},
                             {"Przywróć zaznaczone", QDialogButtonBox::AcceptRole},
                             {"Usuń", QDialogButtonBox::DestructiveRole}}));
        for (QAbstractButton* btn : box->buttons())
            if (btn->text() == "Przywróć zaznaczone") {
                EXPECT_TRUE(static_cast<QPushButton*>(btn)->isDefault());
            }
        // Closing is "Później"; the rows unticked are left out of checked().
        list->item(0)->setCheckState(Qt::Unchecked);
        d.reject();
        EXPECT_EQ(d.choice(), RecoveryDialog::Choice::Later);
        EXPECT_EQ(d.checked().size(), c.n - 1);
    }
}

// A full disk, then a folder that refuses new files, memory running out,
// then the data folder gone from under the window: each cause is said once
// in the status bar, and when copies are written again that is said too.
// The log keeps each failure (with its stack trace) once, and again when
// its message changes or after copies were written again, never at every
// tick.
TEST_F(Autosave, AFailingAutosaveIsSaidOncePerCauseAndAgainWhenItWorks) {
    DocTab* t = w->tab();
    const QString folder = " (folder „" + QString::fromStdString(autosave_dir().string()) + "”).";
    const auto fail_with = [](backup::testing::Step step, int err) {
        backup::testing::set_fault_hook([=](backup::testing::Step s, std::uint64_t) { return s == step ? err : 0; });
    };
    // The failures in the log so far: one entry each, with its stack trace.
    const auto logged = [this] {
        const std::string l = log();
        int n = 0;
        for (auto at = l.find("ERROR  Autozapis: "); at != std::string::npos; at = l.find("ERROR  Autozapis: ", at + 1))
            ++n;
        return n;
    };
    struct Step {
        const char* what;
        std::function<void()> before;
        int written;
        QString status;  // after the tick; a regular expression
        int logged;      // failures in the log after the tick
    };
    const fs::path moved = dir() / "autozapis_przeniesiony";
    const Step steps[] = {
        {"a full disk", [&] { fail_with(backup::testing::Step::Write, ENOSPC); }, 0,
         QRegularExpression::escape("Autozapis nie działa: brak miejsca na dysku" + folder), 1},
        {"the same cause at the next tick: not said again", [] {}, 0, "", 1},
        {"and at the tick after", [] {}, 0, "", 1},
        {"another cause: the disk turned read-only", [&] { fail_with(backup::testing::Step::Create, EROFS); }, 0,
         QRegularExpression::escape("Autozapis nie działa: dysk jest tylko do odczytu" + folder), 2},
        {"working again", [] { backup::testing::set_fault_hook({}); }, 1,
         "^Autozapis znowu działa: \\d\\d:\\d\\d — 1 rys\\.$", 2},
        {"working as usual", [] {}, 1, "^Autozapis \\d\\d:\\d\\d — 1 rys\\.$", 2},
        {"memory running out while the copy is made: said in the user's words",
         [] {
             backup::testing::set_fault_hook([](backup::testing::Step s, std::uint64_t) -> int {
                 if (s == backup::testing::Step::Create) throw std::bad_alloc();
                 return 0;
             });
         },
         0, QRegularExpression::escape("Autozapis nie działa: za mało pamięci" + folder), 3},
        {"the autosave folder replaced by a file",
         [&] {
             backup::testing::set_fault_hook({});
             fs::rename(autosave_dir(), moved);
             write_file(autosave_dir(), "nie folder");
         },
         0, QRegularExpression::escape("Autozapis nie działa: nie można utworzyć folderu autozapisu" + folder), 4},
        {"the folder back",
         [&] {
             fs::remove(autosave_dir());
             fs::rename(moved, autosave_dir());
         },
         1, "^Autozapis znowu działa: \\d\\d:\\d\\d — 1 rys\\.$", 4},
        {"the full disk again, after copies were written: logged again",
         [&] { fail_with(backup::testing::Step::Write, ENOSPC); }, 0,
         QRegularExpression::escape("Autozapis nie działa: brak miejsca na dysku" + folder), 5},
        {"and not at the next tick", [] {}, 0, "", 5},
    };
    const int before = logged();
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        st.before();
        draw_line(t, double(t->gen));  // a change to copy at every tick
        w->statusBar()->clearMessage();
        EXPECT_EQ(w->autosave_now(), st.written);
        if (QString(st.status).isEmpty())
            EXPECT_EQ(status_text(), "");
        else
            EXPECT_TRUE(QRegularExpression(st.status).match(status_text()).hasMatch()) << status_text().toStdString();
        EXPECT_EQ(logged() - before, st.logged) << log();
    }
    backup::testing::set_fault_hook({});
    EXPECT_TRUE(has_copy(t));
}

// What a window killed while it wrote a tab's first copy leaves (its lock
// file and the copy's temporary file, no description) goes at the next
// check; so does a lock path that is a folder with files in it, whose copies
// are offered.
TEST_F(Autosave, LeftoversOfKilledWindowsGoAtTheNextCheck) {
    const std::string killed = "20200101_000000_7";
    {
        Child helper({save_helper(), "autosave", killed, "--stall", "write"});
        ASSERT_EQ(helper.line(), "stall");
        helper.kill_hard();
        helper.wait();
    }
    std::vector<std::string> left = names_in(autosave_dir());
    ASSERT_EQ(left.size(), 3u);  // the helper's lock and temporary file, this window's lock
    EXPECT_TRUE(left[2].starts_with("~" + killed + "_1.dxf.")) << left[2];
    w->check_recovery(true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Brak rysunków do przywrócenia.");
    EXPECT_EQ(names_in(autosave_dir()), std::vector<std::string>{session() + ".lock"});

    const std::string foldered = "20200101_000000_8";
    const Json copy = dead_copy(foldered, 2);
    fs::remove(backup::lock_path(foldered));
    fs::create_directories(backup::lock_path(foldered) / "w środku");
    write_file(backup::lock_path(foldered) / "w środku" / "plik", "x");
    answer_recovery("Usuń");
    shown.clear();
    w->check_recovery(true);
    EXPECT_EQ(prompt(), "Kopie z autozapisu usunięte.");
    EXPECT_EQ(names_in(autosave_dir()), std::vector<std::string>{session() + ".lock"});
}

// Copies of empty drawings take a tab each, like the others: the count said
// is the count of tabs that came.
TEST_F(Autosave, EveryRestoredCopyHasATabOfItsOwnAndIsCounted) {
    for (int i = 0; i < 4; ++i) dead_copy("20200101_000000_" + std::to_string(i + 1), i % 2 == 0 ? 0 : 2);
    answer_recovery("Przywróć zaznaczone");
    w->check_recovery();
    EXPECT_EQ(w->doc_tabs().size(), 4u);
    EXPECT_EQ(prompt(), "Przywrócono 4 rys. z autozapisu — sprawdź i zapisz (Ctrl+S).");
    for (const DocTab* t : w->doc_tabs()) EXPECT_FALSE(t->undo()->isClean());
}

// A drawing read from a file whose name is not UTF-8 (Latin-2 "łódź.dxf")
// comes back from its copy as that file's drawing: Ctrl+S asks about it and
// writes it, no new file beside it; its recent entry opens it.
TEST_F(Autosave, ALatin2NamedDrawingComesBackToItsOwnFile) {
    const fs::path latin2 = plate_copy("\xB3\xF3\x64\xBC.dxf");
    w->open_file(latin2);
    w->finish_reads();
    ASSERT_EQ(w->doc().file_path, latin2.string());
    draw_line(w->tab());
    ASSERT_EQ(w->autosave_now(), 1);
    const std::string session_id = session();
    backup::Entry entry;
    for (const auto& [id, entries] : backup::sessions_with_files())
        if (id == session_id) entry = entries.front();
    ASSERT_TRUE(entry.is_object());
    EXPECT_EQ(backup::entry_path(entry, "file_path"), latin2.string());
    EXPECT_NE(backup::describe(entry).find("obiektów"), std::string::npos);

    ASSERT_TRUE(w->restore_autosave(entry));
    EXPECT_EQ(w->doc().file_path, latin2.string());
    answers.push_back("Nadpisz");
    shown.clear();
    w->save();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith("Nadpisać plik?")) << shown[0].text.toStdString();
    EXPECT_EQ(w->tab()->save_path, latin2);
    EXPECT_TRUE(w->undo().isClean());
    EXPECT_EQ(ezdxf_view(latin2).substr(0, 6), "AC1015");
    std::vector<std::string> dxf;
    for (const std::string& n : names_in(dir()))
        if (n.ends_with(".dxf")) dxf.push_back(n);
    EXPECT_EQ(dxf, std::vector<std::string>{latin2.filename().string()});
    // The recent list names the file as it is.
    EXPECT_EQ(recent::RecentFiles().recent().front(), latin2.string());
}

}  // namespace
}  // namespace vm::test
