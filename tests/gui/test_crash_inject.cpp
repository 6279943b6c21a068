// The crash handling as the program runs it: the fault-injection program
// (tests/crash_inject) raises each kind of failure in a process of its own,
// offscreen, with the data folder in a temporary folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "support/data_folder.h"
#include "support/paths.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Ran {
    int exit_code = -1;  // when it exited
    int signal = 0;      // when a signal ended it
    std::string out;
    Json json() const {
        const std::size_t nl = out.find('\n');
        return Json::parse(out.substr(0, nl), nullptr, false);
    }
};

std::string inject() { return test::crash_inject(); }

// Runs the program with `args`; `signal_when_ready` is sent once it printed
// its "ready" line.
Ran run_inject(const std::vector<std::string>& args, const fs::path& data, int signal_when_ready = 0) {
    std::vector<std::string> argv_s{inject()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<std::string> env_s{"OSTRV_DATA=" + data.string(), "QT_QPA_PLATFORM=offscreen",
                                   "XDG_RUNTIME_DIR=" + data.string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> argv, envp;
    for (auto& s : argv_s) argv.push_back(s.data());
    for (auto& s : env_s) envp.push_back(s.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    int fds[2];
    Ran r;
    if (::pipe(fds) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(fds[0]);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buf[4096];
    bool signalled = false;
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        r.out.append(buf, std::size_t(n));
        if (signal_when_ready && !signalled && r.out.find("ready") != std::string::npos) {
            ::kill(pid, signal_when_ready);
            signalled = true;
        }
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The first lines of the log's entries that name an uncaught error, without their timestamps.
std::vector<std::string> uncaught_entries(const fs::path& data) {
    std::vector<std::string> out;
    const std::string log = read(data / "vellomar_log.txt");
    const std::regex entry(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}  ERROR  (Nieprzechwycony błąd[^\n]*))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), entry); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The crash file of one run: its start line, then what the fault handler wrote.
void expect_start_line(const std::string& crash) {
    EXPECT_TRUE(std::regex_search(crash, std::regex(R"(^\n--- \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}  Vellomar [^\n]* · Qt 6[^\n]*\n)")))
        << crash;
}

TEST(CrashInject, ErrorOfEveryRepaintIsLoggedThreeTimesAndShownOnce) {
    const test::ScopedDataFolder data;
    const Ran r = run_inject({"paint", "12"}, data.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const Json j = r.json();
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_GE(j["paints"].get<int>(), 12);
    EXPECT_EQ(j["count"], j["paints"]);  // every failing repaint counted
    EXPECT_EQ(j["dialogs"], 1);
    EXPECT_EQ(j["more"], 0);
    // The recovery is paused for a kind that keeps failing: once for the
    // burst of repaints, and once more per second that a slow machine took.
    EXPECT_GE(j["recoveries"].get<int>(), 1);
    EXPECT_LE(j["recoveries"].get<int>(), 1 + j["ms"].get<int>() / 1000);
    EXPECT_LT(j["recoveries"].get<int>(), j["count"].get<int>());
    const std::vector<std::string> want{
        "Nieprzechwycony błąd: std::runtime_error: malowanie nr 1",
        "Nieprzechwycony błąd (powtórzenie 2): std::runtime_error: malowanie nr 2",
        "Nieprzechwycony błąd (powtórzenie 3): std::runtime_error: malowanie nr 3",
    };
    EXPECT_EQ(uncaught_entries(data.path()), want);
    const std::string log = read(data.path() / "vellomar_log.txt");
    EXPECT_NE(log.find("INFO   Uruchomienie programu\n"), std::string::npos) << log;
    // The logged stack is the throw's: it starts in the paint routine.
    const std::size_t stack = log.find("Stos wywołań w miejscu zgłoszenia");
    ASSERT_NE(stack, std::string::npos) << log;
    EXPECT_NE(log.find("FailingWidget::paintEvent", stack), std::string::npos) << log;
    const std::string crash = read(data.path() / "vellomar_awaria.txt");
    expect_start_line(crash);
    EXPECT_EQ(crash.find("Awaria"), std::string::npos);
}

TEST(CrashInject, TwoThrowSitesOfOneTypeAreTwoKinds) {
    const test::ScopedDataFolder data;
    const Ran r = run_inject({"sites"}, data.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const Json j = r.json();
    EXPECT_EQ(j["count"], 3);
    EXPECT_EQ(j["dialogs"], 1);  // for the first; the second new kind is the red line's 1
    EXPECT_EQ(j["more"], 1);
    // A and B recover at once; the repeat of A only when a pause has passed.
    EXPECT_GE(j["recoveries"].get<int>(), 2);
    EXPECT_LE(j["recoveries"].get<int>(), j["ms"].get<int>() >= 1000 ? 3 : 2);
    const std::vector<std::string> want{
        "Nieprzechwycony błąd: std::runtime_error: miejsce A",
        "Nieprzechwycony błąd: std::runtime_error: miejsce B",
        "Nieprzechwycony błąd (powtórzenie 2): std::runtime_error: miejsce A",
    };
    EXPECT_EQ(uncaught_entries(data.path()), want);
}

TEST(CrashInject, WorkerErrorIsHandledOnTheGuiThread) {
    const test::ScopedDataFolder data;
    const Ran r = run_inject({"worker"}, data.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const Json j = r.json();
    EXPECT_EQ(j["ran"], true);
    EXPECT_EQ(j["count"], 1);
    EXPECT_EQ(j["recoveries"], 1);
    EXPECT_EQ(j["recoveries_off_gui"], 0);
    EXPECT_EQ(j["dialogs"], 1);
    EXPECT_EQ(uncaught_entries(data.path()),
              std::vector<std::string>{"Nieprzechwycony błąd: std::logic_error: błąd w wątku roboczym"});
}

TEST(CrashInject, ErrorBeforeTheApplicationIsLoggedAndCountedWithoutDialog) {
    const test::ScopedDataFolder data;
    const Ran r = run_inject({"early"}, data.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const Json j = r.json();
    EXPECT_EQ(j["count"], 1);
    EXPECT_EQ(j["dialogs"], 0);
    EXPECT_EQ(j["recoveries"], 1);
    EXPECT_EQ(j["translation_before_app"], false);
    EXPECT_EQ(uncaught_entries(data.path()),
              std::vector<std::string>{"Nieprzechwycony błąd: std::runtime_error: przed aplikacją"});
}

TEST(CrashInject, KillSegvLeavesTheStacksOfAllThreads) {
    const test::ScopedDataFolder data;
    const Ran r = run_inject({"hang"}, data.path(), SIGSEGV);
    EXPECT_EQ(r.signal, SIGSEGV) << r.out;
    const std::string crash = read(data.path() / "vellomar_awaria.txt");
    expect_start_line(crash);
    EXPECT_NE(crash.find("Awaria: sygnał 11 (SIGSEGV)\n"), std::string::npos) << crash;
    EXPECT_NE(crash.find("„vmcrashinject” — tu wystąpiła awaria:\n"), std::string::npos) << crash;
    // Each waiting thread wrote its own stack, down to its wait.
    for (const char* name : {"„vm-pracownik-1”:\n", "„vm-pracownik-2”:\n"}) {
        const std::size_t at = crash.find(name);
        ASSERT_NE(at, std::string::npos) << name << crash;
        const std::size_t end = crash.find("\n\n", at);
        const std::string block = crash.substr(at, end - at);
        EXPECT_NE(block.find("pthread_cond_wait"), std::string::npos) << block;
        EXPECT_GE(occurrences(block, "[0x"), 3u) << block;
    }
    EXPECT_GE(occurrences(crash, "Wątek "), 3u);
}

TEST(CrashInject, AccessViolationInAWorkerNamesThatThread) {
    const test::ScopedDataFolder data;
    const Ran r = run_inject({"fault"}, data.path());
    EXPECT_EQ(r.signal, SIGSEGV) << r.out;
    const std::string crash = read(data.path() / "vellomar_awaria.txt");
    EXPECT_NE(crash.find("„vm-awaria” — tu wystąpiła awaria:\n"), std::string::npos) << crash;
    EXPECT_NE(crash.find("„vmcrashinject”:\n"), std::string::npos) << crash;  // the main thread, asked
}

TEST(CrashInject, ExceptionEscapingAnUnguardedThreadIsLoggedBeforeTheEnd) {
    const test::ScopedDataFolder data;
    const Ran r = run_inject({"terminate"}, data.path());
    EXPECT_EQ(r.signal, SIGABRT) << r.out;
    EXPECT_EQ(uncaught_entries(data.path()),
              std::vector<std::string>{"Nieprzechwycony błąd: std::runtime_error: poza barierą"});
    EXPECT_NE(read(data.path() / "vellomar_awaria.txt").find("Awaria: sygnał 6 (SIGABRT)"), std::string::npos);
}

TEST(CrashInject, WithoutStandardStreamsWritesGoNowhere) {
    const test::ScopedDataFolder data;
    const Ran r = run_inject({"streams"}, data.path());
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");  // its standard output was closed, not the test's pipe
    const Json j = Json::parse(read(data.path() / "streams.json"), nullptr, false);
    EXPECT_EQ(j["count"], 1);
    EXPECT_EQ(j["fd1"], true);
    EXPECT_EQ(j["fd2"], true);
    EXPECT_EQ(j["cout_good"], true);
    EXPECT_EQ(j["cerr_good"], true);
    EXPECT_EQ(uncaught_entries(data.path()),
              std::vector<std::string>{"Nieprzechwycony błąd: std::runtime_error: bez konsoli"});
    const std::string crash = read(data.path() / "vellomar_awaria.txt");
    expect_start_line(crash);
    // The null device took the places of the streams, so nothing else received their text.
    EXPECT_EQ(crash.find("na wyjście"), std::string::npos) << crash;
    EXPECT_EQ(read(data.path() / "vellomar_log.txt").find("na wyjście"), std::string::npos);
}

TEST(CrashInject, StandardCancelButtonReadsAnuluj) {
    const test::ScopedDataFolder data;
    const Ran r = run_inject({"cancel"}, data.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const Json j = r.json();
    EXPECT_EQ(j["installed"], true);
    EXPECT_EQ(j["message_box"], "Anuluj");
    EXPECT_EQ(j["button_box"], "Anuluj");
}

}  // namespace
}  // namespace vm
