// .bak copies, session ids and locks, the autosave scan and its texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "core/services/backup.h"
#include "core/services/path_json.h"
#include "support/data_folder.h"
#include "support/files.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

using test::read_all;
using test::write_file;
using test::names_in;
double now_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(Backup, Constants) {
    EXPECT_EQ(backup::BACKUP_DIR, "autozapis");
    EXPECT_EQ(backup::AUTOSAVE_VERSION, "R2018");
    const struct {
        long long stored;
        int want;
    } cases[] = {{0, 0}, {2, 2}, {5, 5}, {10, 10}, {15, 15}, {3, 5}, {-1, 5}, {60, 5}};
    for (const auto& c : cases) EXPECT_EQ(backup::interval_min(c.stored), c.want) << c.stored;
}

TEST(Backup, BakPath) {
    const struct {
        const char* path;
        const char* bak;
    } cases[] = {
        {"/a/rysunek.dxf", "/a/rysunek.bak"}, {"/a/rysunek", "/a/rysunek.bak"},
        {"/a/r.v2.dxf", "/a/r.v2.bak"},       {"/a/rysunek.bak", "/a/rysunek.bak"},
        {"/a.b/rysunek", "/a.b/rysunek.bak"},
    };
    for (const auto& c : cases) EXPECT_EQ(backup::bak_path(c.path).string(), c.bak) << c.path;
}

TEST(Backup, MakeBakCopiesWithTimes) {
    const test::ScopedDataFolder data;  // a failed copy is logged there
    const fs::path dir = data.path() / "rysunki";
    fs::create_directories(dir);
    const fs::path file = dir / "płyta.dxf";
    EXPECT_FALSE(backup::make_bak(file));  // missing

    write_file(file, "pierwsza");
    const auto old_time = fs::last_write_time(file) - std::chrono::hours(30);
    fs::last_write_time(file, old_time);
    write_file(dir / "płyta.bak", "starsza kopia");
    const auto bak = backup::make_bak(file);
    ASSERT_TRUE(bak);
    EXPECT_EQ(*bak, dir / "płyta.bak");
    EXPECT_EQ(read_all(*bak), "pierwsza");
    EXPECT_EQ(fs::last_write_time(*bak), old_time);

    // A file that is its own .bak is left alone.
    EXPECT_FALSE(backup::make_bak(dir / "płyta.bak"));
    EXPECT_EQ(read_all(dir / "płyta.bak"), "pierwsza");

    // Nor does one that finds no memory, and the .bak before it stays whole.
    backup::testing::set_fault_hook([](backup::testing::Step s, std::uint64_t) -> int {
        if (s == backup::testing::Step::Write) throw std::bad_alloc();
        return 0;
    });
    write_file(file, "druga");
    EXPECT_FALSE(backup::make_bak(file));
    backup::testing::set_fault_hook({});
    EXPECT_EQ(read_all(dir / "płyta.bak"), "pierwsza");

    // A copy that cannot be made returns nothing, never throws, and is logged.
    fs::create_directories(dir / "zajęty.bak");
    write_file(dir / "zajęty.dxf", "x");
    EXPECT_FALSE(backup::make_bak(dir / "zajęty.dxf"));
    EXPECT_NE(read_all(data.path() / "vellomar_log.txt").find("Kopia .bak"), std::string::npos);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"płyta.bak", "płyta.dxf", "zajęty.bak", "zajęty.dxf"}));
}

TEST(Backup, SessionIds) {
    const std::string id = backup::new_session_id();
    EXPECT_TRUE(backup::is_session_id(id)) << id;
    EXPECT_EQ(id.substr(16), std::to_string(::getpid()));
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    EXPECT_EQ(id.substr(0, 4), std::to_string(tm.tm_year + 1900));

    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"20261214_183000_4242", true}, {"20261214_183000_1", true},     {"20261214_183000_", false},
        {"2026121_183000_4242", false}, {"20261214-183000_4242", false}, {"20261214_183000_42a", false},
        {"../../etc/passwd", false},    {"20261214_183000_4242/..", false}, {"", false},
        {"20261214_183000_4242_1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(backup::is_session_id(c.text), c.ok) << c.text;
}

TEST(Backup, SessionLockIsExclusive) {
    const test::ScopedDataFolder data;
    const std::string id = "20261214_120000_11";
    const fs::path path = backup::lock_path(id);
    EXPECT_EQ(path, data.path() / "autozapis" / (id + ".lock"));
    backup::SessionLock mine(path);
    EXPECT_FALSE(mine.held());
    ASSERT_TRUE(mine.acquire());
    EXPECT_TRUE(mine.acquire());
    EXPECT_EQ(read_all(path), std::to_string(::getpid()) + "\n");
    // A second open of the file cannot take it, even in the same process.
    EXPECT_FALSE(backup::try_claim(id));
    EXPECT_FALSE(backup::try_claim("../" + id));

    // Handed over by moving; released without deleting keeps the file.
    backup::SessionLock moved = std::move(mine);
    EXPECT_TRUE(moved.held());
    moved.release(false);
    EXPECT_TRUE(fs::exists(path));
    auto claimed = backup::try_claim(id);
    ASSERT_TRUE(claimed);
    EXPECT_TRUE(claimed->held());
    claimed->release();
    EXPECT_FALSE(fs::exists(path));
    // A session without a lock file counts as dead: claimed with a new file.
    auto again = backup::try_claim(id);
    ASSERT_TRUE(again);
    EXPECT_TRUE(fs::exists(path));
}

// The scan: complete entries by session in order of time; descriptions
// without their DXF, unparsable, not objects, or whose session is no id or
// not their own file name's are skipped.
TEST(Backup, ScanFindsCompleteEntries) {
    const test::ScopedDataFolder data;
    const fs::path dir = backup::backup_dir();
    const std::string a = "20261214_100000_101";
    const std::string b = "20261214_090000_202";
    backup::Entry meta = backup::Entry::object();
    meta["title"] = "Nowy 2";
    meta["file_path"] = nullptr;
    meta["session"] = "ignored";
    backup::write_description(a, 2, 7, meta);
    write_file(dir / (a + "_2.dxf"), "dxf");
    backup::write_description(a, 1, 3, backup::Entry::object());
    write_file(dir / (a + "_1.dxf"), "dxf");
    backup::write_description(b, 1, 0, backup::Entry::object());
    write_file(dir / (b + "_1.dxf"), "dxf");
    backup::write_description(b, 3, 0, backup::Entry::object());  // no DXF copy
    write_file(dir / (b + "_4.json"), "{nie json");
    write_file(dir / (b + "_4.dxf"), "dxf");
    write_file(dir / (b + "_5.json"), "[1, 2]");
    write_file(dir / (b + "_5.dxf"), "dxf");
    // Crafted descriptions: a session naming a path, and one that is not
    // the file's own.
    write_file(dir / (b + "_6.json"), R"({"session": "../../ofiara", "time": 1})");
    write_file(dir / (b + "_6.dxf"), "dxf");
    write_file(dir / (b + "_7.json"), R"({"session": "20261214_090000_999", "time": 1})");
    write_file(dir / (b + "_7.dxf"), "dxf");
    write_file(dir / "20261214_090000_999.lock", "");
    // A damaged copy's time is its file's: copies written within one tick
    // share it (and its reading back wavers by microseconds), so their
    // order is set here, after the described copies.
    const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(10);
    for (int k = 4; k <= 7; ++k)
        fs::last_write_time(dir / (b + "_" + std::to_string(k) + ".dxf"), later + std::chrono::seconds(k));

    // The key order of a description: the caller's keys, then the Part's own.
    const auto text = read_all(dir / (a + "_2.json"));
    backup::Entry d = backup::Entry::parse(text);
    std::vector<std::string> keys;
    for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"title", "file_path", "session", "key", "time", "objects"}));
    EXPECT_EQ(d["session"], a);
    EXPECT_EQ(d["key"], "2");
    EXPECT_EQ(d["objects"], 7);
    EXPECT_NEAR(d["time"].get<double>(), now_seconds(), 60.0);
    EXPECT_EQ(text.substr(0, 4), "{\n \"");

    const backup::Sessions s = backup::sessions_with_files();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].first, b);  // name order: 0900 before 1000
    // A damaged description (not JSON, not an object, crafted) hides no
    // copy: each is offered, described from its own file name and copy, and
    // no text of it names a file.
    ASSERT_EQ(s[0].second.size(), 5u);
    EXPECT_EQ(s[0].second[0]["_dxf"], (dir / (b + "_1.dxf")).string());
    for (std::size_t i = 1; i < 5; ++i) {
        const backup::Entry& e = s[0].second[i];
        EXPECT_EQ(e["session"], b);
        EXPECT_EQ(e["key"], std::to_string(i + 3));
        EXPECT_EQ(e["_dxf"], (dir / (b + "_" + std::to_string(i + 3) + ".dxf")).string());
        EXPECT_TRUE(e["_damaged"].get<bool>());
        EXPECT_NE(backup::describe(e).find("(opis kopii uszkodzony"), std::string::npos) << backup::describe(e);
    }
    EXPECT_EQ(s[1].first, a);
    ASSERT_EQ(s[1].second.size(), 2u);
    EXPECT_EQ(s[1].second[0]["key"], "2");  // written first: older
    EXPECT_EQ(s[1].second[1]["key"], "1");
    EXPECT_EQ(s[1].second[0]["_json"], (dir / (a + "_2.json")).string());

    EXPECT_EQ(backup::stray_locks(), std::vector<std::string>{"20261214_090000_999"});

    backup::remove_entry(s[1].second[0]);
    EXPECT_FALSE(fs::exists(dir / (a + "_2.json")));
    EXPECT_FALSE(fs::exists(dir / (a + "_2.dxf")));
    backup::remove_autosave(a, 1);
    EXPECT_FALSE(fs::exists(dir / (a + "_1.dxf")));
    write_file(dir / (b + ".lock"), "");
    backup::remove_session(b, true);
    backup::remove_session("../" + b);  // not a session id: nothing
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"20261214_090000_202.lock", "20261214_090000_999.lock"}));
    backup::remove_session(b);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"20261214_090000_999.lock"});
}

TEST(Backup, Describe) {
    const test::TempFolder tmp;
    const double t = 1765700000.0;  // 2025-12-14 08:13:20 UTC
    std::tm tm{};
    const std::time_t tt = static_cast<std::time_t>(t);
    localtime_r(&tt, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%d.%m %H:%M", &tm);
    const std::string stamp = std::string(" — autozapis ") + when + " · ";

    backup::Entry bare = backup::Entry::object();
    bare["time"] = t;
    EXPECT_EQ(backup::describe(bare), "Nowy rysunek" + stamp + "0 obiektów");

    backup::Entry titled = bare;
    titled["title"] = "Nowy 3";
    titled["objects"] = 12;
    titled["file_path"] = nullptr;
    EXPECT_EQ(backup::describe(titled), "Nowy 3" + stamp + "12 obiektów");

    // A saved file newer than the copy, one as old as the copy, one gone.
    const fs::path saved = tmp.path() / "wspornik.dxf";
    write_file(saved, "x");
    backup::Entry e = titled;
    e["save_path"] = saved.string();
    e["file_path"] = (tmp.path() / "źródło.dxf").string();
    const double copy_time = now_seconds() - 5.0;
    e["time"] = copy_time;
    std::tm ctm{};
    const std::time_t ct = static_cast<std::time_t>(copy_time);
    localtime_r(&ct, &ctm);
    std::strftime(when, sizeof when, "%d.%m %H:%M", &ctm);
    EXPECT_EQ(backup::describe(e), std::string("wspornik.dxf — autozapis ") + when +
                                       " · 12 obiektów  (uwaga: plik na dysku jest nowszy)");
    e["time"] = now_seconds() + 0.5;
    EXPECT_EQ(backup::describe(e).find("(uwaga"), std::string::npos);
    e.erase("save_path");
    const std::string gone = backup::describe(e);
    EXPECT_EQ(gone.rfind("źródło.dxf — autozapis ", 0), 0u);
    EXPECT_TRUE(gone.ends_with(" · 12 obiektów  (pliku źródłowego już nie ma)")) << gone;

    // The copy's own file decides against the saved file's time, compared
    // as the file system keeps both: exactly one second newer is no note
    // (every time, whatever the clocks read meanwhile), more than one is.
    const fs::path copy = tmp.path() / "kopia.dxf";
    write_file(copy, "x");
    backup::Entry pair = titled;
    pair["save_path"] = saved.string();
    pair["_dxf"] = copy.string();
    pair["time"] = 0.0;  // a description's time far off: the files decide
    const auto base = fs::last_write_time(copy);
    struct Case {
        std::chrono::milliseconds after;
        bool note;
    };
    for (const Case c : {Case{std::chrono::milliseconds(1000), false}, Case{std::chrono::milliseconds(0), false},
                         Case{std::chrono::milliseconds(-3000), false}, Case{std::chrono::milliseconds(1001), true},
                         Case{std::chrono::milliseconds(5000), true}})
        for (int run = 0; run < 12; ++run) {
            fs::last_write_time(saved, base + c.after);
            EXPECT_EQ(backup::describe(pair).find("(uwaga: plik na dysku jest nowszy)") != std::string::npos, c.note)
                << c.after.count() << " ms, run " << run;
        }

    // An edited description with absurd numbers still gives a line, and
    // never a count no drawing has.
    backup::Entry odd = backup::Entry::object();
    odd["time"] = 1e300;
    odd["objects"] = -1e300;
    EXPECT_EQ(backup::describe(odd).rfind("Nowy rysunek — autozapis ", 0), 0u);
    for (const backup::Entry& count :
         {backup::Entry(1e15), backup::Entry(-3), backup::Entry(2.5), backup::Entry("12"), backup::Entry(1000000001)}) {
        backup::Entry hostile = titled;
        hostile["objects"] = count;
        EXPECT_EQ(backup::describe(hostile), "Nowy 3" + stamp + "liczba obiektów nieznana (opis kopii niepoprawny)")
            << count.dump();
    }
    titled["objects"] = 1000000000;
    EXPECT_EQ(backup::describe(titled), "Nowy 3" + stamp + "1000000000 obiektów");
}

// A path that is not UTF-8 (a Latin-2 file name) keeps its bytes in the
// description and names its file again.
TEST(Backup, DescriptionPathsKeepTheirBytes) {
    const test::ScopedDataFolder data;
    const std::string latin2 = (data.path() / "\xB3\xF3\x64\xBC.dxf").string();
    write_file(latin2, "0\nEOF\n");
    backup::Entry meta = backup::Entry::object();
    meta["title"] = "x";
    path_json::put(meta, "file_path", latin2);
    const std::string session = backup::new_session_id();
    fs::path copy = backup::base_path(session, 1);
    copy += ".dxf";
    write_file(copy, "0\nEOF\n");
    backup::write_description(session, 1, 0, meta);
    const backup::Sessions s = backup::sessions_with_files();
    ASSERT_EQ(s.size(), 1u);
    const backup::Entry& e = s[0].second[0];
    EXPECT_EQ(backup::entry_path(e, "file_path"), latin2);
    EXPECT_EQ(backup::entry_text(e, "file_path").find('\xB3'), std::string::npos);  // the text is UTF-8
    // Found on disk: neither gone nor newer.
    EXPECT_EQ(backup::describe(e).find("(pliku"), std::string::npos) << backup::describe(e);
    backup::remove_session(session);
}

TEST(Backup, FileStampsTellAChangedFile) {
    const test::TempFolder tmp;
    const fs::path f = tmp.path() / "plan.dxf";
    EXPECT_EQ(backup::file_stamp(f), std::nullopt);
    write_file(f, "abc");
    const auto first = backup::file_stamp(f);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 3u);
    EXPECT_EQ(backup::file_stamp(f), first);
    // Same size, another time: changed.
    fs::last_write_time(f, fs::last_write_time(f) + std::chrono::seconds(2));
    EXPECT_NE(backup::file_stamp(f), first);
    EXPECT_EQ(backup::file_stamp(tmp.path()), std::nullopt);  // a folder has no size
    // Another program's safe save: a new file of the same size and time
    // renamed into its place is another file all the same.
    const auto before = backup::file_stamp(f);
    const fs::path other = tmp.path() / "~plan.dxf.tmp";
    write_file(other, "xyz");
    fs::last_write_time(other, fs::last_write_time(f));
    fs::rename(other, f);
    const auto after = backup::file_stamp(f);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size, before->size);
    EXPECT_EQ(after->mtime_ns, before->mtime_ns);
    EXPECT_NE(after, before);
    // Read through a link: the file it names.
    fs::create_symlink(f, tmp.path() / "link.dxf");
    EXPECT_EQ(backup::file_stamp(tmp.path() / "link.dxf"), after);
}

}  // namespace
}  // namespace vm
