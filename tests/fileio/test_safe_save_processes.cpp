// Every writer through the one safe-save routine, in real processes: a save
// killed at any step and a save refused by the kernel (file-size limit, as a
// full disk) leave the old file byte for byte; permission cases run as an
// unprivileged user; autosave sessions are told apart by their locks alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/services/backup.h"
#include "core/services/recent.h"
#include "fileio/backup_dxf.h"
#include "fileio/dxf_reader.h"
#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/process.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

std::string helper() { return test::save_helper(); }

using test::read_all;
using test::write_file;
using test::names_in;
// Whether a file is a complete output of its kind.
bool complete(const std::string& kind, const std::string& s) {
    if (kind == "dxf") return s.rfind("  0\r\nSECTION", 0) == 0 && s.ends_with("  0\r\nEOF\r\n");
    if (kind == "pdf") return s.rfind("%PDF-", 0) == 0 && s.find("%%EOF", s.size() - 16) != std::string::npos;
    if (kind == "svg") return s.find("<svg") != std::string::npos && s.find("</svg>", s.size() - 16) != std::string::npos;
    if (kind == "png") return s.rfind("\x89PNG\r\n\x1a\n", 0) == 0 && s.find("IEND", s.size() - 12) != std::string::npos;
    return false;
}

const std::vector<std::string> KINDS{"dxf", "pdf", "svg", "png"};
const std::string OLD = "stary plik, który ma przetrwać\n";

// Killed while blocked at each step of the save: the old file stays; the
// next save completes and removes the killed save's temporary file.
TEST(SafeSaveProcesses, KilledSaveOfEveryWriterKeepsTheOldFile) {
    const test::TempFolder tmp;
    for (const std::string& kind : KINDS)
        for (const char* step : {"write", "sync", "replace"}) {
            const fs::path target = tmp.path() / ("rysunek." + kind);
            write_file(target, OLD);
            {
                test::Child child({helper(), "export", kind, target.string(), "--stall", step});
                ASSERT_EQ(child.line(), "stall") << kind << " " << step;
                child.kill_hard();
                EXPECT_EQ(child.wait(), -SIGKILL);
            }
            EXPECT_EQ(read_all(target), OLD) << kind << " " << step;
            EXPECT_EQ(names_in(tmp.path()).size(), 2u) << kind << " " << step;  // and the temporary file

            const test::Ran done = test::run(helper() + " export " + kind + " '" + target.string() + "'");
            EXPECT_EQ(done.code, 0) << kind;
            EXPECT_TRUE(complete(kind, read_all(target))) << kind << " " << step;
            EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{target.filename().string()}) << kind;
            fs::remove(target);
        }
}

// The kernel refuses the writes half-way (the process may write no file
// larger than 8 KiB): the save fails with its message, the old file stays
// and no temporary file is left.
TEST(SafeSaveProcesses, FullDiskForEveryWriterKeepsTheOldFile) {
    const test::TempFolder tmp;
    for (const std::string& kind : KINDS) {
        const fs::path target = tmp.path() / ("pełny." + kind);
        write_file(target, OLD);
        const test::Ran r =
            test::run(helper() + " export " + kind + " '" + target.string() + "' --fsize 8192 2>&1");
        EXPECT_EQ(r.code, 2) << kind << ": " << r.out;
        EXPECT_NE(r.out.find(target.string()), std::string::npos) << r.out;
        // The safe save's reason, for every writer (a PDF said "open in
        // another program" for a full disk too): the limit, not a full disk.
        EXPECT_NE(r.out.find("plik przekracza dopuszczalny rozmiar"), std::string::npos) << kind << ": " << r.out;
        EXPECT_EQ(r.out.find("brak miejsca"), std::string::npos) << kind << ": " << r.out;
        EXPECT_EQ(read_all(target), OLD) << kind;
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{target.filename().string()}) << kind;
        // Unlimited, the same save is complete (and larger than the limit).
        ASSERT_EQ(test::run(helper() + " export " + kind + " '" + target.string() + "'").code, 0);
        const std::string out = read_all(target);
        EXPECT_TRUE(complete(kind, out)) << kind;
        EXPECT_GT(out.size(), 8192u) << kind;
        fs::remove(target);
    }
}

using test::as_user;

// Files and folders as an unprivileged user sees them: a folder that
// refuses new files still lets the DXF save rewrite a writable target (its
// content made first, the warning naming the missing .bak); PDF and images
// do not write in place; a read-only target is refused with its message;
// a target nobody may write fails whole.
// The stage of the tests run as an unprivileged user: a data folder it may
// write (where the direct save keeps the old content while it writes), a
// temporary folder it may enter, and in it the folder "zamknięty", which
// each test closes to new files when it needs to.
class AsUnprivilegedUser : public ::testing::Test {
protected:
    void SetUp() override {
        user = as_user();
        if (!user) GTEST_SKIP() << "neither setpriv nor runuser to run as an unprivileged user";
        ::chmod(data.path().c_str(), 0777);
        ::chmod(tmp.path().c_str(), 0755);
        dir = tmp.path() / "zamknięty";
        fs::create_directories(dir);
    }

    std::optional<std::string> user;  // the command prefix that runs as that user
    const test::ScopedDataFolder data;
    const test::TempFolder tmp;
    fs::path dir;
};

TEST_F(AsUnprivilegedUser, PermissionCasesOfEveryWriter) {
    const fs::path open_dxf = dir / "otwarty.dxf";
    const fs::path open_pdf = dir / "otwarty.pdf";
    const fs::path locked = dir / "cudzy.dxf";
    const fs::path read_only = tmp.path() / "tylko.dxf";
    for (const fs::path& p : {open_dxf, open_pdf, locked, read_only}) write_file(p, OLD);
    ::chmod(open_dxf.c_str(), 0666);
    ::chmod(open_pdf.c_str(), 0666);
    ::chmod(locked.c_str(), ::geteuid() == 0 ? 0644 : 0444);
    ::chmod(read_only.c_str(), 0444);
    ::chmod(dir.c_str(), 0555);
    const auto run = [&](const std::string& kind, const fs::path& target) {
        return test::run(*user + helper() + " export " + kind + " '" + target.string() + "' 2>&1");
    };

    const test::Ran dxf = run("dxf", open_dxf);
    EXPECT_EQ(dxf.code, 0) << dxf.out;
    EXPECT_EQ(dxf.out, "ok\n" + std::string(backup::DIRECT_SAVE_WARNING) + "\n");
    EXPECT_TRUE(complete("dxf", read_all(open_dxf)));

    const test::Ran pdf = run("pdf", open_pdf);
    EXPECT_EQ(pdf.code, 2) << pdf.out;
    EXPECT_EQ(read_all(open_pdf), OLD);

    const test::Ran missing = run("dxf", dir / "nowy.dxf");
    EXPECT_EQ(missing.code, 2) << missing.out;
    EXPECT_FALSE(fs::exists(dir / "nowy.dxf"));

    const test::Ran other = run("dxf", locked);
    EXPECT_EQ(other.code, 2) << other.out;
    EXPECT_EQ(read_all(locked), OLD);

    const test::Ran ro = run("dxf", read_only);
    EXPECT_EQ(ro.code, 2);
    EXPECT_EQ(ro.out, "Nie można zapisać pliku „" + read_only.string() + "”: plik jest tylko do odczytu.\n");
    EXPECT_EQ(read_all(read_only), OLD);

    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"cudzy.dxf", "otwarty.dxf", "otwarty.pdf"}));
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"tylko.dxf", "zamknięty"}));
    EXPECT_EQ(names_in(backup::backup_dir()), std::vector<std::string>{});
}

// The direct save killed right before its one write and right after it
// (before the flush): the file is the old drawing or the new one, whole,
// and the old content waits in the autosave folder as the copy of a session
// nobody holds any more, which the recovery claims, describes and reads
// back as the old drawing. A later save completes and leaves no copy of its
// own.
TEST_F(AsUnprivilegedUser, KilledDirectSaveLeavesTheOldContentForTheRecovery) {
    const fs::path target = dir / "plan.dxf";
    std::vector<std::string> argv;
    for (std::size_t at = 0; at < user->size();) {
        const std::size_t end = std::min(user->find(' ', at), user->size());
        if (end > at) argv.push_back(user->substr(at, end - at));
        at = end + 1;
    }
    argv.insert(argv.end(), {helper(), "export", "dxf", target.string()});
    for (const char* step : {"write", "sync"}) {
        SCOPED_TRACE(step);
        ::chmod(dir.c_str(), 0755);
        // The old drawing: more lines than the new one, so that a file cut
        // short or overrun would show.
        ASSERT_EQ(test::run(helper() + " export dxf '" + target.string() + "' --lines 3000").code, 0);
        const std::string old = read_all(target);
        ::chmod(target.c_str(), 0666);
        ::chmod(dir.c_str(), 0555);
        {
            std::vector<std::string> args = argv;
            args.insert(args.end(), {"--stall", step});
            test::Child child(args);
            ASSERT_EQ(child.line(), "stall");
            child.kill_hard();
            EXPECT_EQ(child.wait(), -SIGKILL);
        }
        const std::string now = read_all(target);
        EXPECT_TRUE(complete("dxf", now));
        EXPECT_EQ(now == old, std::string(step) == "write");

        const backup::Sessions found = backup::sessions_with_files();
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(found[0].second.size(), 1u);
        const backup::Entry& entry = found[0].second[0];
        auto lock = backup::try_claim(found[0].first);
        EXPECT_TRUE(lock) << "the killed save's lock is nobody's";
        const std::string line = backup::describe(entry);
        EXPECT_EQ(line.rfind("plan.dxf — autozapis ", 0), 0u) << line;
        EXPECT_NE(line.find("treść pliku sprzed zapisu, który się nie zakończył"), std::string::npos) << line;
        EXPECT_TRUE(read_all(entry["_dxf"].get<std::string>()) == old);
        EXPECT_EQ(dxf_reader::import_dxf(entry["_dxf"].get<std::string>()).doc->entities.size(), 3001u);
        backup::remove_entry(entry);
        backup::remove_session(found[0].first, true);
        lock.reset();
        EXPECT_EQ(names_in(backup::backup_dir()), std::vector<std::string>{});

        // Saved again, whole, without a copy left.
        const test::Ran again = test::run(*user + helper() + " export dxf '" + target.string() + "' 2>&1");
        EXPECT_EQ(again.code, 0) << again.out;
        EXPECT_TRUE(complete("dxf", read_all(target)));
        EXPECT_EQ(names_in(backup::backup_dir()), std::vector<std::string>{});
        ::chmod(dir.c_str(), 0755);
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"plan.dxf"});
    }
}

// A window holding its lock autosaves a drawing of three entities; while it
// lives another process neither claims nor offers it; once it is killed the
// session is claimed, described, restored from and removed without a trace.
TEST(SafeSaveProcesses, AutosaveSessionOfAKilledWindow) {
    const test::ScopedDataFolder data;
    const std::string session = backup::new_session_id() + "0";  // not this process's
    test::Child window({helper(), "autosave", session});
    ASSERT_EQ(window.line(), "ready");

    const auto dead_sessions = [&] {
        std::vector<std::pair<std::string, backup::SessionLock>> out;
        for (const auto& [id, entries] : backup::sessions_with_files())
            if (auto lock = backup::try_claim(id)) out.emplace_back(id, std::move(*lock));
        return out;
    };
    EXPECT_TRUE(dead_sessions().empty());
    const backup::Sessions live = backup::sessions_with_files();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].first, session);
    EXPECT_TRUE(backup::stray_locks().empty());

    window.kill_hard();
    window.wait();
    auto dead = dead_sessions();
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_EQ(dead[0].first, session);
    const backup::Sessions found = backup::sessions_with_files();
    ASSERT_EQ(found[0].second.size(), 1u);
    const backup::Entry& entry = found[0].second[0];
    const std::string line = backup::describe(entry);
    EXPECT_EQ(line.rfind("Nowy 1 — autozapis ", 0), 0u) << line;
    EXPECT_TRUE(line.ends_with(" · 3 obiektów")) << line;
    const auto imported = dxf_reader::import_dxf(entry["_dxf"].get<std::string>());
    EXPECT_EQ(imported.doc->entities.size(), 3u);
    EXPECT_EQ(imported.doc->dxf_version.value_or(""), "R2018");

    backup::remove_entry(entry);
    backup::remove_session(session, true);
    dead[0].second.release();
    EXPECT_TRUE(names_in(backup::backup_dir()).empty());
}

// Lock files without copies: the scan lists both; the live window's lock
// cannot be taken and stays, the dead one's is taken and released, which
// deletes it.
TEST(SafeSaveProcesses, StrayLocksOfDeadAndLiveWindows) {
    const test::ScopedDataFolder data;
    const std::string base = backup::new_session_id();
    const std::string live = base + "1";
    const std::string dead = base + "2";
    test::Child a({helper(), "lock", live});
    test::Child b({helper(), "lock", dead});
    ASSERT_EQ(a.line(), "ready");
    ASSERT_EQ(b.line(), "ready");
    b.kill_hard();
    b.wait();
    EXPECT_EQ(backup::stray_locks(), (std::vector<std::string>{live, dead}));
    for (const std::string& id : backup::stray_locks())
        if (auto lock = backup::try_claim(id)) lock->release();
    EXPECT_EQ(names_in(backup::backup_dir()), std::vector<std::string>{live + ".lock"});
    a.kill_hard();
    a.wait();
    EXPECT_EQ(backup::stray_locks(), std::vector<std::string>{live});
}

// A real full disk: a small memory file system mounted in a mount
// namespace of its own. Every writer fails and leaves the old file; the DXF
// save of an unprivileged user in a folder that refuses new files, which
// writes in place, finds the disk full before it touches the old content.
TEST(SafeSaveProcesses, SmallMemoryFileSystemRunsFull) {
    if (::geteuid() != 0 || test::run("command -v unshare >/dev/null").code != 0)
        GTEST_SKIP() << "mounting a file system needs the superuser and unshare";
    const auto user = as_user();
    const test::TempFolder tmp;
    ::chmod(tmp.path().c_str(), 0755);
    const std::string m = (tmp.path() / "mnt").string();
    std::string script = "mkdir -p " + m + " && mount -t tmpfs -o size=16k,mode=0755 none " + m + " || exit 77\n";
    for (const std::string& kind : KINDS)
        script += "printf OLD > " + m + "/old." + kind + "; " + helper() + " export " + kind + " " + m + "/old." + kind +
                  " >/dev/null 2>&1; echo \"" + kind + " $? $(head -c 40 " + m + "/old." + kind + ") $(ls -A " + m +
                  " | tr '\\n' ' ')\"; rm " + m + "/old." + kind + "\n";
    if (user) {
        script += "mkdir " + m + "/ro && printf OLD > " + m + "/ro/old.dxf && chmod 666 " + m + "/ro/old.dxf && chmod 555 " +
                  m + "/ro && " + *user + helper() + " export dxf " + m + "/ro/old.dxf >/dev/null 2>&1; echo \"direct $? $(head -c 40 " +
                  m + "/ro/old.dxf) $(ls -A " + m + "/ro | tr '\\n' ' ')\"\n";
    }
    const std::string file = (tmp.path() / "full.sh").string();
    write_file(file, script);
    const test::Ran r = test::run("unshare -m sh " + file + " 2>&1");
    if (r.code == 77) GTEST_SKIP() << "this system does not mount a memory file system: " << r.out;
    std::string want;
    for (const std::string& kind : KINDS) want += kind + " 2 OLD old." + kind + " \n";
    if (user) want += "direct 2 OLD old.dxf \n";
    EXPECT_EQ(r.out, want);
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

namespace fs = std::filesystem;

// What a killed window leaves behind, gone with its set: a copy whose save
// was killed leaves its temporary file, which the removal of the set takes
// along; a copy cut short later is offered marked; a damaged description
// still offers the copy; a lock path no process could lock is taken as
// stray.
TEST(SafeSaveProcesses, AutosaveLeftoversOfKilledWindows) {
    const test::ScopedDataFolder data;
    const fs::path dir = backup::backup_dir();
    const std::string base = backup::new_session_id();

    // Killed in the middle of its copy's save: the temporary file stays
    // until the set is removed.
    const std::string killed = base + "1";
    {
        test::Child w({test::save_helper(), "autosave", killed, "--stall", "write"});
        ASSERT_EQ(w.line(), "stall");
        w.kill_hard();
        w.wait();
    }
    const auto temps = [&] {
        std::vector<std::string> out;
        for (const std::string& n : test::names_in(dir))
            if (n.starts_with("~")) out.push_back(n);
        return out;
    };
    ASSERT_EQ(temps().size(), 1u);
    EXPECT_TRUE(temps()[0].starts_with("~" + killed + "_1.dxf.")) << temps()[0];
    backup::remove_autosave(killed, 1);
    EXPECT_TRUE(temps().empty());
    // And through the removal of a whole dead session.
    {
        test::Child w({test::save_helper(), "autosave", killed, "--stall", "sync"});
        ASSERT_EQ(w.line(), "stall");
        w.kill_hard();
        w.wait();
    }
    ASSERT_EQ(temps().size(), 1u);
    backup::remove_session(killed);
    EXPECT_TRUE(test::names_in(dir).empty()) << test::names_in(dir).size();

    // A complete copy, then cut to a tenth: offered, marked.
    const std::string cut = base + "2";
    {
        test::Child w({test::save_helper(), "autosave", cut});
        ASSERT_EQ(w.line(), "ready");
        w.kill_hard();
        w.wait();
    }
    const fs::path dxf = dir / (cut + "_1.dxf");
    fs::resize_file(dxf, fs::file_size(dxf) / 10);
    backup::Sessions s = backup::sessions_with_files();
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].second.size(), 1u);
    EXPECT_NE(backup::describe(s[0].second[0]).find("kopia niepełna"), std::string::npos)
        << backup::describe(s[0].second[0]);

    // Its description cut short: the copy is still offered, described from
    // its files, and no clean-up of stray locks takes it for one.
    const fs::path json = dir / (cut + "_1.json");
    fs::resize_file(json, fs::file_size(json) / 2);
    s = backup::sessions_with_files();
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].second.size(), 1u);
    EXPECT_NE(backup::describe(s[0].second[0]).find("opis kopii uszkodzony"), std::string::npos);
    EXPECT_TRUE(backup::stray_locks().empty());

    // A folder in place of the lock: the session is dead, its lock taken.
    fs::remove(backup::lock_path(cut));
    fs::create_directory(backup::lock_path(cut));
    auto claimed = backup::try_claim(cut);
    ASSERT_TRUE(claimed);
    EXPECT_TRUE(claimed->held());
    EXPECT_TRUE(fs::is_regular_file(backup::lock_path(cut)));
    backup::remove_entry(s[0].second[0]);
    backup::remove_session(cut, true);
    claimed->release();
    EXPECT_TRUE(test::names_in(dir).empty());
}

// Eight programs adding to one recent list at once: every read of the list
// in the meantime finds a whole list (never a cut or empty one), the pinned
// entry stays, and the list ends whole.
TEST(SafeSaveProcesses, RecentListSurvivesEightWritingPrograms) {
    const test::TempFolder tmp;
    const fs::path list = tmp.path() / "ostatnie_pliki.json";
    {
        recent::RecentFiles r(list);
        r.set_pinned("/przypięty.dxf", true);
    }
    std::vector<std::unique_ptr<test::Child>> writers;
    for (int i = 0; i < 8; ++i)
        writers.push_back(std::make_unique<test::Child>(
            std::vector<std::string>{test::save_helper(), "recent", list.string(), "500", "p" + std::to_string(i)}));
    int reads = 0;
    int whole = 0;
    for (bool running = true; running;) {
        running = false;
        for (const auto& w : writers) running = w->running() || running;
        const recent::RecentFiles r(list);
        ++reads;
        if (!r.items().empty() && r.is_pinned("/przypięty.dxf")) ++whole;
    }
    for (const auto& w : writers) {
        EXPECT_EQ(w->line(), "ok");
        EXPECT_EQ(w->wait(), 0);
    }
    EXPECT_EQ(whole, reads);
    const recent::RecentFiles end(list);
    EXPECT_TRUE(end.is_pinned("/przypięty.dxf"));
    EXPECT_EQ(end.items().size(), recent::MAX_RECENT + 1);
    EXPECT_TRUE(test::names_in(tmp.path()) == std::vector<std::string>{"ostatnie_pliki.json"});
}

// Eight long-running programs, each with the list it read at its start,
// adding and pinning at once: every program's entries and pins end in the
// list, though each wrote over lists it had never read.
TEST(SafeSaveProcesses, RecentListKeepsTheEntriesAndPinsOfEveryProgram) {
    const test::TempFolder tmp;
    const fs::path list = tmp.path() / "ostatnie_pliki.json";
    constexpr int WRITERS = 8;
    constexpr int EACH = 3;  // 24 entries: all within the list's 30
    std::vector<std::unique_ptr<test::Child>> writers;
    for (int i = 0; i < WRITERS; ++i)
        writers.push_back(std::make_unique<test::Child>(std::vector<std::string>{
            test::save_helper(), "recent-keep", list.string(), std::to_string(EACH), "p" + std::to_string(i)}));
    for (const auto& w : writers) {
        EXPECT_EQ(w->line(), "ok");
        EXPECT_EQ(w->wait(), 0);
    }
    const recent::RecentFiles end(list);
    std::vector<std::string> missing;
    for (int i = 0; i < WRITERS; ++i)
        for (int k = 0; k < EACH; ++k) {
            const std::string tag = "/p" + std::to_string(i) + "/";
            if (end.is_pinned(tag + "pin" + std::to_string(k) + ".dxf") != true) missing.push_back(tag + "pin");
            if (!end.last_time(tag + std::to_string(k) + ".dxf")) missing.push_back(tag + std::to_string(k));
        }
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << (missing.empty() ? "" : missing.front());
    EXPECT_EQ(end.items().size(), std::size_t(2 * WRITERS * EACH));
    EXPECT_TRUE(test::names_in(tmp.path()) == std::vector<std::string>{"ostatnie_pliki.json"});
}

}  // namespace
}  // namespace vm
