// The program's start with a data folder that keeps nothing, as an
// unprivileged user: the start hooks run in a process of their own
// (tests/crash_inject, mode "start": crash file, log, recent list) and must
// end at once, whatever stands in the folder, with the note the main window
// shows once in its prompt line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/data_folder.h"
#include "support/paths.h"
#include "support/process.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

struct Started {
    int code = -1;
    std::string note;
    int recent = -1;
    std::string out;
};

// The start hooks in `data` as the unprivileged user, with the files this
// process may write limited to `fsize_blocks` (none: unlimited).
Started start_in(const std::string& user, const fs::path& data, const fs::path& runtime, int fsize_blocks = -1) {
    std::string cmd;
    if (fsize_blocks >= 0) cmd += "ulimit -f " + std::to_string(fsize_blocks) + "; ";
    cmd += "env -i OSTRV_DATA='" + data.string() + "' QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + runtime.string() +
           "' PATH=/usr/bin:/bin " + user + test::crash_inject() + " start 2>/dev/null";
    const test::Ran r = test::run("sh -c \"" + cmd + "\"");
    Started s;
    s.code = r.code;
    s.out = r.out;
    const auto j = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')), nullptr, false);
    if (j.is_object()) {
        s.note = j.value("note", "");
        s.recent = j.value("recent", -1);
    }
    return s;
}

TEST(DataFolderStart, AFolderThatKeepsNothingNeverHangsTheStartAndIsSaid) {
    const auto user = test::as_user();
    if (!user) GTEST_SKIP() << "neither setpriv nor runuser to run as an unprivileged user";
    const test::TempFolder tmp;
    ::chmod(tmp.path().c_str(), 0755);
    const fs::path runtime = tmp.path() / "run";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    if (::geteuid() == 0) {
        [[maybe_unused]] const int owned = ::chown(runtime.c_str(), 65534, 65534);
    }
    auto folder = [&](const std::string& name) {
        const fs::path d = tmp.path() / name;
        fs::create_directories(d);
        ::chmod(d.c_str(), 0777);
        return d;
    };
    const std::string kept = "nie przyjmuje zapisu";

    // A folder that keeps everything: no note.
    const fs::path ok = folder("dobry");
    Started s = start_in(*user, ok, runtime);
    EXPECT_EQ(s.code, 0) << s.out;
    EXPECT_EQ(s.note, "") << s.out;
    EXPECT_EQ(s.recent, 1);
    EXPECT_TRUE(fs::is_regular_file(ok / "vellomar_log.txt"));

    // A FIFO in place of the log, or of the crash file: the start goes on at
    // once (its open never waits for a reader), and says so.
    for (const char* name : {"vellomar_log.txt", "vellomar_awaria.txt"}) {
        const fs::path d = folder(std::string("fifo_") + name);
        ASSERT_EQ(::mkfifo((d / name).c_str(), 0666), 0);
        s = start_in(*user, d, runtime);
        EXPECT_EQ(s.code, 0) << name << ": " << s.out;
        EXPECT_NE(s.note.find(kept), std::string::npos) << name << ": " << s.out;
        EXPECT_NE(s.note.find(d.string()), std::string::npos) << s.note;
        EXPECT_EQ(s.recent, 1) << name;
    }

    // A read-only folder (its files written before): nothing is kept.
    const fs::path ro = folder("tylko_odczyt");
    std::ofstream(ro / "vellomar_log.txt") << "stary dziennik\n";
    ::chmod((ro / "vellomar_log.txt").c_str(), 0444);
    ::chmod(ro.c_str(), 0555);
    s = start_in(*user, ro, runtime);
    EXPECT_EQ(s.code, 0) << s.out;
    EXPECT_NE(s.note.find(kept), std::string::npos) << s.out;
    ::chmod(ro.c_str(), 0777);

    // A full disk: no file may grow (the limit of the file size, its signal
    // ignored, refuses every write as a full disk does).
    const fs::path full = folder("pelny");
    std::ofstream(full / "vellomar_log.txt") << "stary dziennik\n";
    ::chmod((full / "vellomar_log.txt").c_str(), 0666);
    s = start_in(*user, full, runtime, 0);
    EXPECT_EQ(s.code, 0) << s.out;
    EXPECT_NE(s.note.find(kept), std::string::npos) << s.out;
}

}  // namespace
}  // namespace vm
