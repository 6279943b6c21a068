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

#include <algorithm>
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

#include "core/geom/utf8.h"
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

std::string repeated(std::string_view piece, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += piece;
    return s;
}

// The temporary name fits what a file system takes whatever the target's
// name: whole while it fits, else cut short at a character's end and only as
// far as needed, and always one that is recognised as that target's and
// not as another's.
TEST(SafeWrite, TemporaryNamesFitTheLimitOfAFileName) {
    struct Case {
        const char* what;
        std::string name;
        bool whole;  // with the process id "4194304"
    };
    const std::string at_limit = repeated("x", backup::MAX_NAME_BYTES - std::string("~.4194304.tmp").size());
    const std::vector<Case> cases{
        {"short", "rysunek ąę.dxf", true},
        {"exactly at the limit", at_limit, true},
        {"a byte past it", at_limit + "y", false},
        {"123 two-byte letters", repeated("ż", 123) + ".dxf", false},
        {"255 bytes of two-byte letters", "a" + repeated("ż", 125) + ".dxf", false},
        {"255 bytes of four-byte characters", "ab" + repeated("😀", 62) + "c.dxf", false},
        {"255 bytes, one long letter at the cut", repeated("x", 221) + "😀" + repeated("x", 30), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.name.size(), backup::MAX_NAME_BYTES);
        for (const std::string& pid : {std::string("1"), std::string("4194304"), std::string("4294967295")}) {
            SCOPED_TRACE(pid);
            const std::string t = backup::temp_name(c.name, pid);
            const std::string whole = "~" + c.name + "." + pid + ".tmp";
            EXPECT_LE(t.size(), backup::MAX_NAME_BYTES);
            EXPECT_TRUE(utf8::is_valid(t)) << t;
            EXPECT_TRUE(backup::is_temp_name_of(t, c.name)) << t;
            if (whole.size() <= backup::MAX_NAME_BYTES) {
                EXPECT_EQ(t, whole);
                continue;
            }
            EXPECT_TRUE(t.ends_with("." + pid + ".tmp")) << t;
            // The target's name kept up to the cut (no long name here has a
            // dot before it), and cut no shorter than its next character needs.
            const std::string_view head = std::string_view(t).substr(1, t.find('.') - 1);
            EXPECT_TRUE(c.name.starts_with(head)) << t;
            const std::string_view next = utf8::prefix(std::string_view(c.name).substr(head.size()), 1);
            EXPECT_GT(t.size() + next.size(), backup::MAX_NAME_BYTES) << t;
        }
        if (c.whole) {
            EXPECT_EQ(backup::temp_name(c.name, "4194304"), "~" + c.name + ".4194304.tmp");
        }
    }

    // Two long names alike up to their last letters: their own names, and
    // neither is taken for the other's.
    const std::string a = "a" + repeated("ż", 125) + ".dxf", b = "a" + repeated("ż", 125) + ".dwg";
    const std::string ta = backup::temp_name(a, "77"), tb = backup::temp_name(b, "77");
    EXPECT_NE(ta, tb);
    EXPECT_FALSE(backup::is_temp_name_of(ta, b));
    EXPECT_FALSE(backup::is_temp_name_of(tb, a));

    // Names that are no temporary file of the target.
    const std::string shortened = backup::temp_name(a, "77");
    const std::string cut = shortened.substr(0, shortened.find('.'));
    for (const std::string& other :
         {std::string("x.dxf"), std::string("~x.dxf.tmp"), std::string("~x.dxf..tmp"), std::string("~x.dxf.12a.tmp"),
          std::string("~x.dxf.12.tmp.bak"), std::string("x.dxf.12.tmp"), std::string("~y.dxf.12.tmp")})
        EXPECT_FALSE(backup::is_temp_name_of(other, "x.dxf")) << other;
    EXPECT_TRUE(backup::is_temp_name_of("~x.dxf.12.tmp", "x.dxf"));
    for (const std::string& other : {cut + ".77.tmp", cut + ".1.77.tmp", "~" + a + ".77.tmp", shortened + ".tmp"})
        EXPECT_FALSE(backup::is_temp_name_of(other, a)) << other;
}

// A name the file system takes is saved in place, however long: the save's
// temporary file fits beside it, and those of killed saves of that name,
// shortened as well, go at the next save; the temporary files of another long
// name beginning alike, and other names, stay.
TEST(SafeWrite, ALongNameIsSavedInPlace) {
    const test::TempFolder tmp;
    for (const std::string& name :
         {repeated("ż", 123) + ".dxf", "a" + repeated("ż", 125) + ".dxf", "ab" + repeated("😀", 62) + "c.dxf"}) {
        SCOPED_TRACE(name);
        const fs::path target = tmp.path() / name;
        write_file(target, "OLD");
        const std::string other = name.substr(0, name.size() - 4) + ".dwg";
        const std::vector<std::string> left{backup::temp_name(name, "999999"), backup::temp_name(name, "1")};
        const std::string others = backup::temp_name(other, "999999");
        const std::string stranger = left[0].substr(0, left[0].find('.')) + ".tmp";
        for (const std::string& n : left) write_file(tmp.path() / n, "left by a killed save");
        write_file(tmp.path() / others, "another target's");
        write_file(tmp.path() / stranger, "not ours");
        std::vector<std::string> seen;
        {
            const ScopedHook h([&](Step s, std::uint64_t) {
                if (s == Step::Replace) seen = names_in(tmp.path());
                return 0;
            });
            backup::safe_write(target, std::string_view("NEW"));
        }
        EXPECT_EQ(read_all(target), "NEW");
        // The save's own temporary file was there before the rename, the
        // killed saves' ones were not.
        const std::string own = backup::temp_path(target).filename().string();
        EXPECT_NE(std::find(seen.begin(), seen.end(), own), seen.end());
        for (const std::string& n : left) EXPECT_EQ(std::find(seen.begin(), seen.end(), n), seen.end()) << n;
        std::vector<std::string> want{name, others, stranger};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(names_in(tmp.path()), want);
        for (const std::string& n : {name, others, stranger}) fs::remove(tmp.path() / n);
    }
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
