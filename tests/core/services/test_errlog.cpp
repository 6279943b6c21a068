#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/geom/utf8.h"
#include "core/services/errlog.h"
#include "support/data_folder.h"
#include "support/process.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

std::string read_log(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    for (std::string_view l : utf8::lines(text)) out.emplace_back(l);
    if (!out.empty() && out.back().empty()) out.pop_back();  // after the last line feed
    return out;
}

const std::string TS = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})";

// Every entry of a log ends with a line feed; entries of this process come
// after its run header, so the tests look at the end of the file.
std::vector<std::string> last_lines(const fs::path& p, std::size_t n) {
    auto all = lines_of(read_log(p));
    if (all.size() > n) all.erase(all.begin(), all.end() - std::ptrdiff_t(n));
    return all;
}

TEST(ErrlogFormat, EntryLayoutLevelsAndContinuationLines) {
    const test::ScopedDataFolder data;
    struct Case {
        const char* text;
        const char* level;
        std::vector<std::string> lines;  // after the timestamp and two blanks
    };
    const Case cases[] = {
        {"Uruchomienie programu", "INFO", {"INFO   Uruchomienie programu"}},
        {"uwaga", "WARN", {"WARN   uwaga"}},
        {"źle", "ERROR", {"ERROR  źle"}},
        {"dłuższy", "KRYTYK", {"KRYTYK  dłuższy"}},
        {"pierwsza\ndruga\n\n", "INFO", {"INFO   pierwsza", "    druga"}},
        {"a\n\nc", "WARN", {"WARN   a", "    ", "    c"}},
    };
    for (const Case& c : cases) {
        const auto path = errlog::log_write(c.text, c.level);
        ASSERT_EQ(path, data.path() / "vellomar_log.txt");
        const auto got = last_lines(*path, c.lines.size());
        ASSERT_EQ(got.size(), c.lines.size());
        ASSERT_TRUE(std::regex_match(got[0], std::regex(TS + "  .*"))) << got[0];
        EXPECT_EQ(got[0].substr(21), c.lines[0]);
        for (std::size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i], c.lines[i]);
    }
    // The default level is INFO.
    errlog::log_write("domyślny");
    EXPECT_EQ(last_lines(data.path() / "vellomar_log.txt", 1)[0].substr(19), "  INFO   domyślny");
}

// The run header belongs to a process's first write, so it is checked in a
// child process: this executable again, running only the test below.
TEST(ErrlogProcess, ChildWritesTwoEntries) {
    if (!std::getenv("VM_ERRLOG_CHILD")) GTEST_SKIP() << "runs as the child of ErrlogRun.FirstWriteOfAProcessHasTheHeader";
    errlog::log_write("pierwszy");
    errlog::log_write("drugi", "WARN");
}

TEST(ErrlogRun, FirstWriteOfAProcessHasTheHeader) {
    const test::ScopedDataFolder data;
    const fs::path log = data.path() / "vellomar_log.txt";
    std::ofstream(log, std::ios::binary) << "2000-01-01 00:00:00  INFO   dawny wpis\n";
    const test::ScopedEnv child("VM_ERRLOG_CHILD", "1");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(test::run("'" + self + "' --gtest_filter=ErrlogProcess.ChildWritesTwoEntries >/dev/null 2>&1").code, 0);
    const auto lines = lines_of(read_log(log));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "2000-01-01 00:00:00  INFO   dawny wpis");
    for (std::size_t at : {1u, 6u}) {
        EXPECT_EQ(lines[at], "");
        EXPECT_EQ(lines[at + 1], std::string(78, '='));
        EXPECT_TRUE(std::regex_match(lines[at + 2], std::regex(TS + "  START  Vellomar \\S+ \\(źródła\\) · .+ · Qt \\? · .+")))
            << lines[at + 2];
        EXPECT_TRUE(std::regex_match(lines[at + 3], std::regex(TS + "  INFO   pierwszy")));
        EXPECT_TRUE(std::regex_match(lines[at + 4], std::regex(TS + "  WARN   drugi")));
    }
}

TEST(ErrlogRotation, AboveLimitOnlyAndWithoutANewHeader) {
    const test::ScopedDataFolder data;
    errlog::log_write("ta sesja już pisała");  // this process's header is behind us
    const fs::path log = data.path() / "vellomar_log.txt";
    const fs::path old = data.path() / "vellomar_log.old.txt";

    std::ofstream(old, std::ios::binary) << "najstarsza kopia\n";
    std::ofstream(log, std::ios::binary | std::ios::trunc) << std::string(1000000, 'x');
    errlog::log_write("na granicy");
    EXPECT_EQ(read_log(old), "najstarsza kopia\n");  // exactly the limit: kept
    EXPECT_GT(fs::file_size(log), 1000000u);      // the last entry may pass it

    std::ofstream(log, std::ios::binary | std::ios::trunc) << std::string(1000001, 'y');
    errlog::log_write("po obrocie", "WARN");
    EXPECT_EQ(read_log(old), std::string(1000001, 'y'));
    const auto lines = lines_of(read_log(log));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(TS + "  WARN   po obrocie")));
}

TEST(ErrlogThreads, ConcurrentWritesLeaveWholeEntries) {
    const test::ScopedDataFolder data;
    constexpr int THREADS = 8, EACH = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < EACH; ++i) {
                const std::string id = std::to_string(t) + "/" + std::to_string(i);
                errlog::log_write("wpis " + id + " " + std::string(200, char('a' + t)) + "\nciąg " + id,
                                  i % 2 ? "WARN" : "INFO");
            }
        });
    for (auto& th : threads) th.join();

    const auto lines = lines_of(read_log(data.path() / "vellomar_log.txt"));
    const std::regex entry(TS + "  (INFO |WARN )  wpis (\\d+)/(\\d+) ([a-h]{200})");
    std::vector<int> seen(THREADS * EACH, 0);
    std::size_t i = 0;
    while (i < lines.size() && !std::regex_match(lines[i], entry)) ++i;  // a possible run header
    for (; i < lines.size(); i += 2) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, entry)) << lines[i].substr(0, 80);
        const int t = std::stoi(m[2]), k = std::stoi(m[3]);
        EXPECT_EQ(m[4].str(), std::string(200, char('a' + t)));
        EXPECT_EQ(m[1].str(), k % 2 ? "WARN " : "INFO ");
        ASSERT_LT(i + 1, lines.size());
        EXPECT_EQ(lines[i + 1], "    ciąg " + m[2].str() + "/" + m[3].str());
        ++seen[t * EACH + k];
    }
    for (int n : seen) EXPECT_EQ(n, 1);
}

TEST(ErrlogFailure, UnwritableFolderGivesNoPathAndGoesOn) {
    const test::TempFolder tmp;
    std::ofstream(tmp.path() / "plik") << "x";
    const test::ScopedEnv data("OSTRV_DATA", (tmp.path() / "plik" / "dane").string());
    EXPECT_EQ(errlog::log_write("nic"), std::nullopt);
    EXPECT_EQ(errlog::log_exception("Autozapis"), std::nullopt);
    EXPECT_EQ(errlog::tail(), "");
}

TEST(ErrlogExceptions, PlaceTypeMessageStateAndStack) {
    const test::ScopedDataFolder data;
    const fs::path log = data.path() / "vellomar_log.txt";
    errlog::set_context([] { return std::string("plik: a.dxf · obiektów: 3"); });
    try {
        throw std::runtime_error("dysk pełny");
    } catch (const std::runtime_error&) {
        ASSERT_TRUE(errlog::log_exception("Błąd zapisu"));
    }
    std::string text = read_log(log);
    std::size_t at = text.rfind("  ERROR  Błąd zapisu: ");
    ASSERT_NE(at, std::string::npos);
    const auto entry = lines_of(text.substr(at));
    EXPECT_EQ(entry[0], "  ERROR  Błąd zapisu: std::runtime_error: dysk pełny");
    EXPECT_EQ(entry[1], "    stan: plik: a.dxf · obiektów: 3");
    EXPECT_EQ(entry.back(), "    std::runtime_error: dysk pełny");
    for (std::size_t i = 1; i < entry.size(); ++i) EXPECT_EQ(entry[i].substr(0, 4), "    ");

    // A failing state callback becomes the state text; no place, no prefix.
    errlog::set_context([]() -> std::string { throw std::logic_error("brak okna"); });
    EXPECT_EQ(errlog::context_text(), "(nie udało się odczytać stanu: std::logic_error: brak okna)");
    errlog::log_exception({}, std::make_exception_ptr(std::out_of_range("indeks")));
    auto last = lines_of(read_log(log));
    at = 0;
    while (at < last.size() && last[last.size() - 1 - at].find("  ERROR  ") == std::string::npos) ++at;
    const std::size_t first = last.size() - 1 - at;
    EXPECT_EQ(last[first].substr(19), "  ERROR  std::out_of_range: indeks");
    EXPECT_EQ(last[first + 1], "    stan: (nie udało się odczytać stanu: std::logic_error: brak okna)");

    // No exception at all.
    errlog::set_context(nullptr);
    EXPECT_EQ(errlog::context_text(), "");
    errlog::log_exception();
    EXPECT_EQ(last_lines(log, 1)[0].substr(19), "  ERROR  (brak wyjątku)");
    errlog::log_exception("Autozapis", nullptr);
    EXPECT_EQ(last_lines(log, 1)[0].substr(19), "  ERROR  Autozapis");
    // A thrown value of another type is still described.
    errlog::log_exception("Dziwne", std::make_exception_ptr(42));
    EXPECT_NE(read_log(log).find("  ERROR  Dziwne: int: \n"), std::string::npos);
}

TEST(ErrlogTail, LastCharactersWithMalformedBytesReplaced) {
    const test::ScopedDataFolder data;
    EXPECT_EQ(errlog::tail(), "");
    std::ofstream(data.path() / "vellomar_log.txt", std::ios::binary) << "abc\xff" "dęż";
    EXPECT_EQ(errlog::tail(3), "dęż");
    EXPECT_EQ(errlog::tail(5), "c\xEF\xBF\xBD" "dęż");
    EXPECT_EQ(errlog::tail(), "abc\xEF\xBF\xBD" "dęż");
}

TEST(ErrlogPaths, NamedFilesInTheDataFolder) {
    const test::ScopedDataFolder data;
    EXPECT_EQ(errlog::log_path(), data.path() / "vellomar_log.txt");
    EXPECT_EQ(errlog::qt_warn_path(), data.path() / "qt_ostrzezenia.log");
    EXPECT_EQ(errlog::crash_path(), data.path() / "vellomar_awaria.txt");
}

}  // namespace
}  // namespace vm
