// The one safe-save routine: on every failure, injected or real, and on a
// kill, the old file stays byte for byte and no temporary file is left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/services/backup.h"
#include "support/data_folder.h"
#include "support/files.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using backup::SaveError;
using backup::SaveFailure;
using Step = backup::testing::Step;

using test::read_all;
using test::write_file;
using test::names_in;
// Removes the hook at the end of a test, whatever happens.
struct ScopedHook {
    explicit ScopedHook(backup::testing::FaultHook h) { backup::testing::set_fault_hook(std::move(h)); }
    ~ScopedHook() { backup::testing::set_fault_hook({}); }
};

// Content larger than the routine's write buffer, streamed in uneven
// pieces, so that a save makes several writes.
std::string big_content() {
    std::string s;
    for (int i = 0; s.size() < (3u << 20) + 12345; ++i) s += "linia " + std::to_string(i) + "\r\n";
    return s;
}

backup::Producer pieces_of(const std::string& content) {
    return [&content](backup::Sink& sink) {
        for (std::size_t at = 0; at < content.size(); at += 70001)
            sink.write(std::string_view(content).substr(at, 70001));
    };
}

TEST(SafeWrite, WritesAndReplaces) {
    const test::TempFolder tmp;
    const fs::path target = tmp.path() / "rysunek ąę.dxf";
    const std::string content = big_content();
    const backup::SaveResult r = backup::safe_write(target, pieces_of(content));
    EXPECT_EQ(read_all(target), content);
    EXPECT_EQ(r.bytes, content.size());
    EXPECT_FALSE(r.direct);
    backup::safe_write(target, std::string_view("nowe"));
    EXPECT_EQ(read_all(target), "nowe");
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"rysunek ąę.dxf"});
    EXPECT_EQ(backup::temp_path(target).filename().string(), "~rysunek ąę.dxf." + std::to_string(::getpid()) + ".tmp");
}

// Every step of a save failing in turn, at every write: the old file is
// untouched, the error names the target, and nothing is left behind.
TEST(SafeWrite, EveryInjectedFailureLeavesTheTargetAsItWas) {
    const test::TempFolder tmp;
    const fs::path target = tmp.path() / "stary.dxf";
    const std::string old = "stara treść\r\n";
    const std::string content = big_content();

    // How many writes a save makes (at least one per megabyte).
    int writes = 0;
    {
        const ScopedHook h([&](Step s, std::uint64_t) {
            if (s == Step::Write) ++writes;
            return 0;
        });
        backup::safe_write(tmp.path() / "probny.dxf", pieces_of(content));
        fs::remove(tmp.path() / "probny.dxf");
    }
    ASSERT_GE(writes, 3);

    struct Case {
        Step step;
        int nth;  // which occurrence of the step fails
        int error;
        SaveFailure kind;
        std::string reason;
    };
    std::vector<Case> cases{
        // What the system said, in the user's words; the step's own words
        // when it said nothing more.
        {Step::Create, 0, EACCES, SaveFailure::Create, "brak uprawnień do zapisu w folderze."},
        {Step::Create, 0, ENOENT, SaveFailure::Create, "folder „" + tmp.path().string() + "” nie istnieje."},
        {Step::Create, 0, EMFILE, SaveFailure::Create, "nie można utworzyć pliku tymczasowego w folderze."},
        {Step::Create, 0, EROFS, SaveFailure::Create, "dysk jest tylko do odczytu."},
        {Step::Sync, 0, EIO, SaveFailure::Write, "błąd zapisu (brak miejsca na dysku?)."},
        // Past the file-size limit the disk need not be full.
        {Step::Write, 1, EFBIG, SaveFailure::Write, "plik przekracza dopuszczalny rozmiar."},
        {Step::Replace, 0, EBUSY, SaveFailure::Replace, "plik jest otwarty w innym programie."},
        {Step::Replace, 0, EISDIR, SaveFailure::Replace, "w miejscu pliku jest folder."},
        {Step::Replace, 0, EXDEV, SaveFailure::Replace, "nie można zastąpić pliku docelowego."},
    };
    for (int i = 0; i < writes; ++i)
        cases.push_back({Step::Write, i, ENOSPC, SaveFailure::Write, "brak miejsca na dysku."});
    for (const Case& c : cases) {
        write_file(target, old);
        int seen = 0;
        const ScopedHook h([&](Step s, std::uint64_t) { return s == c.step && seen++ == c.nth ? c.error : 0; });
        try {
            backup::safe_write(target, pieces_of(content));
            ADD_FAILURE() << "no failure at step " << int(c.step) << " #" << c.nth;
        } catch (const SaveError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.os_error(), c.error);
            EXPECT_EQ(std::string(e.what()), "Nie można zapisać pliku „" + target.string() + "”: " + c.reason);
            EXPECT_EQ(e.reason() + ".", c.reason);
        }
        EXPECT_EQ(read_all(target), old) << int(c.step) << " #" << c.nth;
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"stary.dxf"}) << int(c.step) << " #" << c.nth;
    }
}

// A producer that fails half-way (a value the writer refuses) reaches the
// caller unchanged, and the old file stays.
TEST(SafeWrite, FailingProducerLeavesTheTarget) {
    const test::ScopedDataFolder data;
    const test::TempFolder tmp;
    const fs::path target = tmp.path() / "a.pdf";
    write_file(target, "OLD");
    const std::string content = big_content();
    for (const bool direct : {false, true}) {
        backup::SaveOptions o;
        o.direct_when_refused = direct;
        // With direct, the folder refuses the temporary file: the content is
        // made in memory before the target is opened.
        const ScopedHook h([&](Step s, std::uint64_t) { return direct && s == Step::Create ? EACCES : 0; });
        EXPECT_THROW(backup::safe_write(
                         target,
                         [&](backup::Sink& s) {
                             s.write(std::string_view(content).substr(0, 2u << 20));
                             throw std::runtime_error("zła wartość");
                         },
                         o),
                     std::runtime_error);
        EXPECT_EQ(read_all(target), "OLD");
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"a.pdf"});
    }
}

// The folder refuses new files: the permitted direct write, and its own
// failures before the old content is touched.
TEST(SafeWrite, DirectWriteWhenTheFolderRefusesTheTemporaryFile) {
    const test::ScopedDataFolder data;
    const test::TempFolder tmp;
    const fs::path target = tmp.path() / "d.dxf";
    write_file(target, std::string(5000, 'x'));
    ::chmod(target.c_str(), 0640);
    backup::SaveOptions o;
    o.direct_when_refused = true;
    {
        const ScopedHook h([](Step s, std::uint64_t) { return s == Step::Create ? EPERM : 0; });
        const backup::SaveResult r = backup::safe_write(target, std::string_view("krótszy"), o);
        EXPECT_TRUE(r.direct);
        EXPECT_EQ(read_all(target), "krótszy");  // the longer old content is cut off
        struct stat st{};
        ::stat(target.c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        // Without the option the refusal is the error.
        EXPECT_THROW(backup::safe_write(target, std::string_view("inna"), backup::SaveOptions{}), SaveError);
        EXPECT_EQ(read_all(target), "krótszy");
    }
    {
        int creates = 0;
        const ScopedHook h([&](Step s, std::uint64_t) {
            if (s == Step::Create) return creates++ == 0 ? EACCES : 0;
            return s == Step::Write ? ENOSPC : 0;
        });
        EXPECT_THROW(backup::safe_write(target, std::string_view("nowa treść"), o), SaveError);
        EXPECT_EQ(read_all(target), "krótszy");
    }
    // Any other refusal is no reason to write in place.
    {
        const ScopedHook h([](Step s, std::uint64_t) { return s == Step::Create ? ENOENT : 0; });
        EXPECT_THROW(backup::safe_write(target, std::string_view("nowa treść"), o), SaveError);
        EXPECT_EQ(read_all(target), "krótszy");
    }
    // No copy of the old content is left behind by any of them.
    EXPECT_TRUE(names_in(backup::backup_dir()).empty());
}

// Written in place, the old content waits in the autosave folder as the copy
// of a session of its own while the one write runs: whole, described as the
// file's content before the save, its lock held (no other window offers it
// meanwhile). A complete write takes it away; a write that fails after it
// touched the file puts the old content back, or, when that fails too,
// leaves the copy to the recovery and says where it is; a copy that cannot
// be made refuses the save before the file is touched.
TEST(SafeWrite, DirectWriteKeepsTheOldContentInTheAutosaveFolderUntilTheFileIsWhole) {
    const test::ScopedDataFolder data;
    const test::TempFolder tmp;
    const fs::path target = tmp.path() / "plan.dxf";
    const std::string old = big_content();
    backup::SaveOptions o;
    o.direct_when_refused = true;
    const auto copies = [] {
        std::vector<backup::Entry> out;
        for (const auto& [id, entries] : backup::sessions_with_files())
            for (const backup::Entry& e : entries) out.push_back(e);
        return out;
    };

    write_file(target, old);
    int looks = 0;
    {
        const ScopedHook h([&](Step s, std::uint64_t) {
            if (s == Step::Create) return EACCES;
            if (s == Step::Write) {  // right before the one write
                ++looks;
                const std::vector<backup::Entry> c = copies();
                EXPECT_EQ(c.size(), 1u);
                if (c.size() != 1) return 0;
                EXPECT_TRUE(read_all(c[0]["_dxf"].get<std::string>()) == old);
                const std::string line = backup::describe(c[0]);
                EXPECT_EQ(line.rfind("plan.dxf — autozapis ", 0), 0u) << line;
                EXPECT_NE(line.find(" · treść pliku sprzed zapisu, który się nie zakończył"), std::string::npos)
                    << line;
                EXPECT_FALSE(backup::try_claim(c[0]["session"].get<std::string>()));
            }
            return 0;
        });
        EXPECT_TRUE(backup::safe_write(target, std::string_view("nowa treść"), o).direct);
    }
    EXPECT_EQ(looks, 1);
    EXPECT_EQ(read_all(target), "nowa treść");
    EXPECT_TRUE(names_in(backup::backup_dir()).empty());

    // The flush fails after the write: the old content goes back.
    write_file(target, old);
    {
        int syncs = 0;
        const ScopedHook h([&](Step s, std::uint64_t) {
            if (s == Step::Create) return EACCES;
            return s == Step::Sync && syncs++ == 0 ? EIO : 0;
        });
        EXPECT_THROW(backup::safe_write(target, std::string_view("nowa treść"), o), SaveError);
    }
    EXPECT_TRUE(read_all(target) == old);
    EXPECT_TRUE(names_in(backup::backup_dir()).empty());

    // Putting it back fails as well: the copy stays, offered as a dead
    // session's, and the message names it after the system's reason.
    const std::pair<int, std::string> sync_fails[] = {{EIO, "błąd zapisu (brak miejsca na dysku?)"},
                                                      {EFBIG, "plik przekracza dopuszczalny rozmiar"}};
    for (const auto& [error, reason] : sync_fails) {
        write_file(target, old);
        const ScopedHook h([error = error](Step s, std::uint64_t) {
            return s == Step::Create ? EACCES : s == Step::Sync ? error : 0;
        });
        try {
            backup::safe_write(target, std::string_view("nowa treść"), o);
            ADD_FAILURE();
        } catch (const SaveError& e) {
            EXPECT_EQ(e.kind(), SaveFailure::Write);
            EXPECT_EQ(e.reason().rfind(reason + "; poprzednia treść pliku", 0), 0u) << e.reason();
            const std::vector<backup::Entry> c = copies();
            ASSERT_EQ(c.size(), 1u);
            EXPECT_NE(std::string(e.what()).find("poprzednia treść pliku jest zachowana w „" +
                                                 c[0]["_dxf"].get<std::string>() + "”"),
                      std::string::npos)
                << e.what();
            EXPECT_TRUE(read_all(c[0]["_dxf"].get<std::string>()) == old);
            auto claimed = backup::try_claim(c[0]["session"].get<std::string>());
            EXPECT_TRUE(claimed);
            backup::remove_entry(c[0]);
            backup::remove_session(c[0]["session"].get<std::string>(), true);
        }
    }
    EXPECT_TRUE(names_in(backup::backup_dir()).empty());

    // No autosave folder to keep the copy in: refused, the file untouched.
    write_file(target, old);
    const test::TempFolder other;
    write_file(other.path() / "plik", "a file where the data folder should be");
    const test::ScopedEnv no_data("OSTRV_DATA", (other.path() / "plik").string());
    {
        const ScopedHook h([](Step s, std::uint64_t) { return s == Step::Create ? EACCES : 0; });
        try {
            backup::safe_write(target, std::string_view("nowa treść"), o);
            ADD_FAILURE();
        } catch (const SaveError& e) {
            EXPECT_EQ(e.kind(), SaveFailure::Create);
            EXPECT_NE(std::string(e.what()).find("poprzedniej treści pliku nie udało się zachować"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_TRUE(read_all(target) == old);
}

TEST(SafeWrite, ReadOnlyTargetIsRefused) {
    const test::TempFolder tmp;
    const fs::path target = tmp.path() / "tylko.dxf";
    write_file(target, "OLD");
    ::chmod(target.c_str(), 0444);
    try {
        backup::safe_write(target, std::string_view("NEW"));
        ADD_FAILURE();
    } catch (const SaveError& e) {
        EXPECT_EQ(e.kind(), SaveFailure::ReadOnly);
        EXPECT_EQ(std::string(e.what()), "Nie można zapisać pliku „" + target.string() + "”: plik jest tylko do odczytu.");
    }
    EXPECT_EQ(read_all(target), "OLD");
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"tylko.dxf"});
}

// A save told the target it replaces (SaveOptions::expect) puts its file in
// place only over that one: another program's save while it wrote (a new
// file renamed in, of the same size and time; a write in place), a file
// deleted or one that came meanwhile stop it with kind Changed, the target
// as that program left it and no temporary file left; untouched, it is
// replaced. The direct write looks before it overwrites.
TEST(SafeWrite, AnExpectedTargetChangedMeanwhileIsNotReplaced) {
    const test::ScopedDataFolder data;
    const test::TempFolder tmp;
    const fs::path target = tmp.path() / "plan.dxf";
    struct Case {
        const char* what;
        bool exists;                      // the target before the save
        std::function<void()> meanwhile;  // another program, before the rename
        bool replaced;
        std::optional<std::string> after;  // the target's content afterwards; none: no file
        bool direct = false;
    };
    const auto saved_by_another = [&] {
        const fs::path other = tmp.path() / "~inny.tmp";
        write_file(other, "OLD");  // the same size and time: only its identity tells
        fs::last_write_time(other, fs::last_write_time(target));
        fs::rename(other, target);
    };
    const Case cases[] = {
        {"nothing meanwhile", true, [] {}, true, "NOWY"},
        {"another program's safe save", true, saved_by_another, false, "OLD"},
        {"written in place", true, [&] { std::ofstream(target, std::ios::app) << "+"; }, false, "OLD+"},
        {"deleted", true, [&] { fs::remove(target); }, false, std::nullopt},
        {"no file, none meanwhile", false, [] {}, true, "NOWY"},
        {"no file, one came meanwhile", false, [&] { write_file(target, "CUDZY"); }, false, "CUDZY"},
        {"direct: nothing meanwhile", true, [] {}, true, "NOWY", true},
        {"direct: written in place", true, [&] { std::ofstream(target, std::ios::app) << "+"; }, false, "OLD+", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(target);
        if (c.exists) write_file(target, "OLD");
        backup::SaveOptions o;
        o.expect = backup::expect_as_now(target);
        o.direct_when_refused = c.direct;
        // The direct write is refused its temporary file; the other program
        // comes at the last step before the target is touched.
        const ScopedHook h([&](Step s, std::uint64_t) {
            if (s == (c.direct ? Step::Create : Step::Replace)) c.meanwhile();
            return c.direct && s == Step::Create ? EPERM : 0;
        });
        try {
            backup::safe_write(target, std::string_view("NOWY"), o);
            EXPECT_TRUE(c.replaced);
        } catch (const SaveError& e) {
            EXPECT_FALSE(c.replaced) << e.what();
            EXPECT_EQ(e.kind(), SaveFailure::Changed);
            EXPECT_EQ(std::string(e.what()),
                      "Nie można zapisać pliku „" + target.string() + "”: plik zmienił się na dysku w trakcie zapisu.");
        }
        if (c.after) {
            EXPECT_EQ(read_all(target), *c.after);
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        EXPECT_EQ(names_in(tmp.path()), c.after ? std::vector<std::string>{"plan.dxf"} : std::vector<std::string>{});
    }
    EXPECT_TRUE(names_in(backup::backup_dir()).empty());  // no copy of the old content kept by the direct write
}

// The new file keeps the old one's permissions; a link keeps being a link
// and the file it names gets the content.
TEST(SafeWrite, KeepsModeAndWritesThroughLinks) {
    const test::TempFolder tmp;
    const fs::path real_dir = tmp.path() / "prawdziwy";
    fs::create_directories(real_dir);
    const fs::path real = real_dir / "plik.dxf";
    write_file(real, "OLD");
    ::chmod(real.c_str(), 0604);
    const fs::path link = tmp.path() / "skrót.dxf";
    fs::create_symlink(fs::path("prawdziwy") / "plik.dxf", link);
    const fs::path link2 = tmp.path() / "skrót2.dxf";
    fs::create_symlink(link, link2);

    backup::safe_write(link2, std::string_view("NEW"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(link2));
    EXPECT_EQ(read_all(real), "NEW");
    struct stat st{};
    ::stat(real.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_EQ(names_in(real_dir), std::vector<std::string>{"plik.dxf"});

    // A read-only file behind a link is refused as well.
    ::chmod(real.c_str(), 0444);
    EXPECT_THROW(backup::safe_write(link, std::string_view("X")), SaveError);
    EXPECT_EQ(read_all(real), "NEW");
}

// Temporary files left by killed saves of the same target go at the next
// save; a temporary file a running save holds, and other names, stay.
TEST(SafeWrite, StaleTemporaryFilesAreRemoved) {
    const test::TempFolder tmp;
    const fs::path target = tmp.path() / "x.dxf";
    write_file(tmp.path() / "~x.dxf.999999.tmp", "left by a killed save");
    write_file(tmp.path() / "~x.dxf.1.tmp", "also");
    write_file(tmp.path() / "~x.dxf.abc.tmp", "not ours");
    write_file(tmp.path() / "~y.dxf.999999.tmp", "another target's");
    const fs::path busy = tmp.path() / "~x.dxf.424242.tmp";
    write_file(busy, "being written");
    const int fd = ::open(busy.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    backup::safe_write(target, std::string_view("NEW"));
    ::close(fd);
    EXPECT_EQ(names_in(tmp.path()),
              (std::vector<std::string>{"x.dxf", "~x.dxf.424242.tmp", "~x.dxf.abc.tmp", "~y.dxf.999999.tmp"}));
}

// A fixed temporary name (the small files): used, and gone afterwards.
TEST(SafeWrite, FixedTemporaryName) {
    const test::TempFolder tmp;
    const fs::path target = tmp.path() / "ostatnie_pliki.json";
    backup::SaveOptions o;
    o.temp = tmp.path() / "ostatnie_pliki.json.tmp";
    bool used = false;
    const ScopedHook h([&](Step s, std::uint64_t) {
        if (s == Step::Replace) used = fs::exists(*o.temp);
        return 0;
    });
    backup::safe_write(target, std::string_view("{}"), o);
    EXPECT_TRUE(used);
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"ostatnie_pliki.json"});
}

// A real refusal by the kernel: a child process whose file size is limited
// (as a full disk refuses), saving in both ways; the reason names the limit,
// not a full disk.
TEST(SafeWrite, KernelRefusingWritesLeavesTheTarget) {
    const test::ScopedDataFolder data;
    const test::TempFolder tmp;
    const fs::path target = tmp.path() / "pelny.dxf";
    const std::string old(20000, 'o');
    for (const bool direct : {false, true}) {
        write_file(target, old);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            backup::SaveOptions o;
            o.direct_when_refused = direct;
            if (direct)
                backup::testing::set_fault_hook([](Step s, std::uint64_t) { return s == Step::Create ? EACCES : 0; });
            try {
                backup::safe_write(target, std::string(1u << 20, 'n'), o);
            } catch (const SaveError& e) {
                if (e.kind() != SaveFailure::Write) ::_exit(8);
                ::_exit(e.reason() == "plik przekracza dopuszczalny rozmiar" ? 7 : 6);
            }
            ::_exit(9);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 7) << direct;
        EXPECT_EQ(read_all(target), old) << direct;
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"pelny.dxf"}) << direct;
        // Written in place, the write failed half-way and the old content
        // went back: its copy in the autosave folder is gone too.
        if (direct)
            EXPECT_EQ(names_in(backup::backup_dir(false)), std::vector<std::string>{});
        else
            EXPECT_FALSE(fs::exists(backup::backup_dir(false)));
    }
}

// A save killed at each step: the old file stays whole, the killed save's
// temporary file is removed by the next save.
TEST(SafeWrite, KilledSaveLeavesTheOldFile) {
    const test::TempFolder tmp;
    const fs::path target = tmp.path() / "zabity.dxf";
    const std::string old = "stara";
    const std::string content = big_content();
    for (const Step at : {Step::Create, Step::Write, Step::Sync, Step::Replace}) {
        write_file(target, old);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            int writes = 0;
            backup::testing::set_fault_hook([&](Step s, std::uint64_t) {
                // Halfway through the writes, or at the step itself.
                if (s == at && (at != Step::Write || ++writes == 2)) {
                    [[maybe_unused]] const ssize_t n = ::write(fds[1], "s", 1);
                    for (;;) ::pause();
                }
                return 0;
            });
            backup::safe_write(target, pieces_of(content));
            ::_exit(0);
        }
        ::close(fds[1]);
        char c = 0;
        ASSERT_EQ(::read(fds[0], &c, 1), 1);
        ::close(fds[0]);
        ::kill(pid, SIGKILL);
        int st = 0;
        ::waitpid(pid, &st, 0);
        EXPECT_EQ(read_all(target), old) << int(at);
        const std::string left = "~zabity.dxf." + std::to_string(pid) + ".tmp";
        if (at != Step::Create) {
            EXPECT_TRUE(fs::exists(tmp.path() / left)) << int(at);
        }

        backup::safe_write(target, std::string_view("nowa"));
        EXPECT_EQ(read_all(target), "nowa");
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"zabity.dxf"}) << int(at);
    }
}

}  // namespace
}  // namespace vm
