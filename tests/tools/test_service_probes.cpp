// The services without a window reached from outside through the probe:
// the log, the recent-files list, the autosave copies with the Save's .bak,
// the command table and the calculator. Each test runs the probe once or
// twice with many steps, in a temporary data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/probe_json.h"
#include "support/process.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

std::string drawing() { return q(fs::path(test::source_dir()) / "examples" / "plate.dxf"); }

TEST(LogProbe, EveryKindOfEntryAndTheRotation) {
    const test::TempFolder dir;
    const json j = test::probe_json(
        "log " + q(dir.path()) +
        " info 'Otwarto rysunek' warn 'Druga linia\nciąg dalszy' context 'rysunek płyta.dxf' error 'zła wartość' "
        "qt 'QPainter: nie maluje' qt-warning 'QFont::setPointSizeF: Point size <= 0 (-1.000000), must be greater "
        "than 0' 2>/dev/null");
    const std::string log = test::read_all(dir.path() / "vellomar_log.txt");
    EXPECT_EQ(j["log"]["path"], (dir.path() / "vellomar_log.txt").string());
    EXPECT_EQ(j["log"]["size"], log.size());
    EXPECT_EQ(j["tail"], log);
    EXPECT_EQ(j["old"], nullptr);
    for (const std::string want :
         {"\n==============================================================================\n", "  START  Vellomar ",
          "  INFO   Otwarto rysunek\n", "  WARN   Druga linia\n    ciąg dalszy\n",
          "  ERROR  Sonda: std::runtime_error: zła wartość\n    stan: rysunek płyta.dxf\n"
          "    Stos wywołań w miejscu zgłoszenia (najgłębsze wywołanie pierwsze):\n",
          "\n    std::runtime_error: zła wartość\n", "  ERROR  Qt: QPainter: nie maluje\n"})
        EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
    // The font-size warning goes to its own report, not to the log.
    EXPECT_EQ(log.find("Point size"), std::string::npos);
    const std::string report = test::read_all(dir.path() / "qt_ostrzezenia.log");
    EXPECT_EQ(report.rfind("Vellomar — ostrzeżenia Qt o rozmiarze czcionki (wyślij ten plik)\n\n", 0), 0u) << report;
    EXPECT_NE(report.find("Point size <= 0"), std::string::npos);
    EXPECT_EQ(j["steps"][0], json({{"op", "info"}, {"written", (dir.path() / "vellomar_log.txt").string()}}));

    // Past LOG_MAX bytes the next write starts a new log; the full one becomes
    // the single older copy.
    const long long max = j["max"];
    const json r = test::probe_json("log " + q(dir.path()) + " pad " + std::to_string(max) + " info 'po obrocie'");
    ASSERT_TRUE(r["old"].is_object()) << r.dump();
    EXPECT_GT(r["old"]["size"].get<long long>(), max);
    EXPECT_LT(r["log"]["size"].get<long long>(), 1000);
    EXPECT_NE(test::read_all(dir.path() / "vellomar_log.old.txt").find("Otwarto rysunek"), std::string::npos);
    EXPECT_NE(r["tail"].get<std::string>().find("  INFO   po obrocie\n"), std::string::npos);
}

TEST(LogProbe, ADataFolderThatCannotBeMadeSwallowsTheEntries) {
    // The log never throws: an entry that cannot be written is skipped.
    const test::TempFolder dir;
    test::write_file(dir.path() / "plik", "x");
    const json j = test::probe_json("log " + q(dir.path() / "plik" / "dane") + " info a error b");
    EXPECT_EQ(j["steps"][0]["written"], nullptr);
    EXPECT_EQ(j["steps"][1]["written"], nullptr);
    EXPECT_EQ(j["log"], nullptr);
    EXPECT_EQ(j["tail"], "");
    EXPECT_EQ(test::read_all(dir.path() / "plik"), "x");
}

TEST(RecentProbe, PinsCapAndMissingFiles) {
    const test::TempFolder dir;
    const fs::path files = dir.path() / "pliki";
    fs::create_directories(files);
    auto file = [&](int i) { return (files / ("rysunek " + std::to_string(i) + ".dxf")).string(); };
    for (int i : {5, 31}) test::write_file(file(i), "x");
    // One pinned path that was not listed, then 31 others: the oldest
    // unpinned one drops out, the pin never does.
    std::string steps = " pin " + q(file(0));
    for (int i = 1; i <= 31; ++i) steps += " add " + q(file(i));
    steps += " unpin " + q(files / "nie ma.dxf") + " load";
    const json a = test::probe_json("recent " + q(dir.path()) + steps);
    EXPECT_EQ(a["file"], (dir.path() / "ostatnie_pliki.json").string());
    EXPECT_EQ(a["max_recent"], 30);
    ASSERT_EQ(a["recent"].size(), 31u) << a.dump();
    EXPECT_EQ(a["recent"][0], file(31));
    EXPECT_EQ(a["recent"][29], file(2));
    EXPECT_EQ(a["recent"][30], file(0));
    EXPECT_EQ(a["pinned"], json({file(0)}));
    EXPECT_EQ(a["items"][30]["pinned"], true);
    EXPECT_GT(a["items"][0]["time"].get<double>(), 1.7e9);

    // A second run reads the list back: a listed path moves to the front with
    // its pin; only two of the files exist.
    const json b = test::probe_json("recent " + q(dir.path()) + " pin " + q(file(5)) + " add " + q(file(5)) +
                                    " clear-missing remove " + q(file(31)));
    EXPECT_EQ(b["steps"][2], json({{"op", "clear-missing"}, {"dropped", 29}}));
    EXPECT_EQ(b["recent"], json({file(5)}));
    EXPECT_EQ(b["pinned"], json({file(5)}));
}

TEST(AutosaveProbe, CopiesLocksStrayFilesAndTheSavesBak) {
    const test::TempFolder dir;
    const std::string running = "20261215_100000_11", gone = "20261215_090000_22", stray = "20261215_080000_33";
    const fs::path folder = dir.path() / "autozapis";
    const fs::path target = dir.path() / "płyta.dxf";
    test::write_file(target, "stara treść");
    const std::string meta = q(fs::path("{\"title\": \"Nowy rysunek 1\", \"save_path\": \"" + target.string() + "\"}"));
    const json j = test::probe_json("autosave " + q(dir.path()) + " lock " + running + " write " + running + " 1 " +
                                    drawing() + " '{\"title\": \"Nowy rysunek 2\"}' write " + gone + " 3 " + drawing() +
                                    " " + meta + " lock " + stray + " scan describe " + q(folder / (gone + "_3.json")) +
                                    " export " + drawing() + " " + q(target) + " R2000");
    const json& steps = j["steps"];
    EXPECT_EQ(steps[1]["dxf"], (folder / (running + "_1.dxf")).string());
    const json& scan = steps[4];
    ASSERT_EQ(scan["sessions"].size(), 2u) << scan.dump();
    std::string gone_text;
    for (const json& s : scan["sessions"]) {
        ASSERT_EQ(s["entries"].size(), 1u);
        const json& e = s["entries"][0];
        if (s["session"] == running) {
            EXPECT_EQ(s["held"], true);  // this process's window is still running
            EXPECT_EQ(e["entry"]["title"], "Nowy rysunek 2");
            EXPECT_EQ(e["text"].get<std::string>().rfind("Nowy rysunek 2 — autozapis ", 0), 0u) << e;
        } else {
            EXPECT_EQ(s["session"], gone);
            EXPECT_EQ(s["held"], false);  // nobody holds it: the recovery offers it
            EXPECT_EQ(e["entry"]["key"], "3");
            EXPECT_EQ(e["entry"]["objects"], 12);
            EXPECT_EQ(e["dxf"], (folder / (gone + "_3.dxf")).string());
            EXPECT_EQ(e["text"].get<std::string>().rfind("płyta.dxf — autozapis ", 0), 0u) << e;
            EXPECT_NE(e["text"].get<std::string>().find(" · 12 obiektów"), std::string::npos) << e;
            gone_text = e["text"];
        }
    }
    EXPECT_EQ(scan["stray_locks"], json({stray}));
    EXPECT_EQ(scan["files"], json({stray + ".lock", gone + "_3.dxf", gone + "_3.json", running + ".lock",
                                   running + "_1.dxf", running + "_1.json"}));
    EXPECT_EQ(steps[5]["entry"]["session"], gone);
    EXPECT_EQ(steps[5]["text"], gone_text);
    // The Save keeps the old file as .bak and writes the drawing.
    EXPECT_EQ(steps[6]["bak"], (dir.path() / "płyta.bak").string());
    EXPECT_EQ(steps[6]["warnings"], json::array());
    EXPECT_EQ(test::read_all(dir.path() / "płyta.bak"), "stara treść");
    EXPECT_NE(test::read_all(target).find("AC1015"), std::string::npos);
    // The scan only looked: the free lock it took is left as it was, and the
    // locks this process held went with it.
    EXPECT_EQ(test::names_in(folder),
              (std::vector<std::string>{gone + "_3.dxf", gone + "_3.json", running + "_1.dxf", running + "_1.json"}));

    // A description whose session is not its own name's is no entry.
    test::write_file(folder / "20261215_070000_44_1.json", "{\"session\": \"" + gone + "\", \"key\": \"1\"}");
    const json d = test::probe_json("autosave " + q(dir.path()) + " describe " +
                                    q(folder / "20261215_070000_44_1.json") + " scan");
    EXPECT_EQ(d["steps"][0]["entry"], nullptr);
    EXPECT_EQ(d["steps"][1]["sessions"].size(), 2u);
}

TEST(CommandsProbe, SchemesLookupsHintsAndHistory) {
    const json j = test::probe_json(
        "commands lookup O lookup 'przesuń' lookup xyzzy key rotate scheme cad lookup O lookup P key rotate aliases "
        "rotate suggest pr 3 history '[\"L\", \" \", \"PL\", \"C\"]' 2 prev 'MO' prev '' prev '' next next add PL "
        "table");
    const json& s = j["steps"];
    EXPECT_EQ(s[0]["cmd"], "draw:circle");
    EXPECT_EQ(s[1]["cmd"], "move");
    EXPECT_EQ(s[2]["cmd"], nullptr);
    EXPECT_EQ(s[2]["planned"], nullptr);
    EXPECT_EQ(s[4]["scheme"], "cad");
    EXPECT_EQ(s[5]["cmd"], "offset");
    EXPECT_EQ(s[6]["planned"], "PRZESUŃ WIDOK (PAN)");
    EXPECT_EQ(s[7]["label"], "RO · OB");
    EXPECT_NE(s[3]["label"], s[7]["label"]) << s[3];
    EXPECT_EQ(s[8]["aliases"][0], "RO");
    ASSERT_EQ(s[9]["rows"].size(), 3u);
    EXPECT_EQ(s[9]["rows"][0]["alias"], "PR");
    // The stored history keeps its last two entries; Up keeps the draft.
    EXPECT_EQ(s[10]["items"], json({"PL", "C"}));
    EXPECT_EQ(s[11]["text"], "C");
    EXPECT_EQ(s[12]["text"], "PL");
    EXPECT_EQ(s[13]["text"], "PL");  // nothing older: it stays at the oldest
    EXPECT_EQ(s[14]["text"], "C");
    EXPECT_EQ(s[15]["text"], "MO");
    EXPECT_EQ(s[15]["navigating"], false);
    EXPECT_EQ(s[16]["items"], json({"C", "PL"}));
    EXPECT_GT(s[17]["commands"].size(), 50u);
    EXPECT_GT(s[17]["planned"].size(), 0u);
}

TEST(CalcProbe, EntriesFormatsAndMass) {
    const json j = test::probe_json(
        "calc eval '=12,5*4' eval 'ans+1' eval '1/0' expand '==5' expand '@=3*4;-2' expand '=2pi' eval ans fmt "
        "0.6666666 2 fmt -0.0000001 fmt-input 0.333333333 mass 10000 2 7.85");
    const json& s = j["steps"];
    EXPECT_EQ(s[0]["value"], 50.0);
    EXPECT_EQ(s[1]["value"], 51.0);
    EXPECT_EQ(s[2]["error"], "Dzielenie przez zero.");
    EXPECT_EQ(s[3]["error"], "Błąd w wyrażeniu „==5”.");
    EXPECT_EQ(s[4]["command"], "@12;-2");
    EXPECT_EQ(s[4]["values"], json({12.0, -2.0}));
    EXPECT_EQ(s[5]["error"], "Błąd w wyrażeniu „=2pi”.");
    EXPECT_EQ(s[6]["value"], -2.0);  // failures keep the last result
    EXPECT_EQ(s[7]["text"], "0,67");
    EXPECT_EQ(s[8]["text"], "0");
    EXPECT_EQ(s[9]["text"], "0.333333");
    EXPECT_NEAR(s[10]["kg"].get<double>(), 0.157, 1e-12);
    EXPECT_EQ(j["materials"][0], json({{"name", "Stal"}, {"density", 7.85}}));
    EXPECT_EQ(j["materials"].size(), 5u);
    EXPECT_EQ(test::run(test::probe() + " calc eval 2>/dev/null").code, 1);
    EXPECT_EQ(test::run(test::probe() + " calc nonsense 2>/dev/null").code, 1);
}

}  // namespace
}  // namespace vm
