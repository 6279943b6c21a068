// The main window end to end through `vmprobe window`: the real window with
// its tabs, command line and actions, driven by a script of the shared
// grammar (ui steps, keys, answers to boxes, the canvas driver's steps on the
// active tab's canvas), one JSON record per step.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/two_drawing.h"
#include "support/ui_probe.h"
#include "support/xvfb.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

std::string drawing() { return vm::test::two_drawing(); }

// A PNG's width and height from its header.
std::pair<int, int> png_size(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

std::vector<std::string> titles(const json& rec) {
    std::vector<std::string> out;
    for (const json& t : rec["tabs"]) out.push_back(t["title"]);
    return out;
}

std::string active(const json& rec) {
    for (const json& t : rec["tabs"])
        if (t.value("active", false)) return t["title"];
    return {};
}

}  // namespace

TEST(WindowProbe, TheOpeningRecordHasEveryFixedKeyInOrder) {
    const auto run = vm::test::ui_probe("window", "none", "");
    ASSERT_EQ(run.code, 0) << run.err;
    const auto& r = run.records;
    ASSERT_EQ(r.size(), 1u);
    std::vector<std::string> keys;
    const auto ordered = nlohmann::ordered_json::parse(run.lines[0]);
    for (auto it = ordered.begin(); it != ordered.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"step", "line", "prompt", "status", "tool", "selection", "undo", "tabs",
                                              "panel", "focus", "signals"}));
    EXPECT_EQ(r[0]["line"], nullptr);
    EXPECT_EQ(r[0]["status"], nullptr);
    EXPECT_EQ(r[0]["undo"], json::parse(R"({"count":0,"index":0,"clean":true,"text":null})"));
    EXPECT_EQ(r[0]["tabs"], json::parse(R"([{"title":"Nowy 1","active":true}])"));
    EXPECT_EQ(r[0]["focus"]["kind"], "canvas");
}

TEST(WindowProbe, ClosingAChangedTabAsksAndTheQueuedAnswerDecides) {
    // A grip edit changes the drawing; Ctrl+W then asks "Niezapisane zmiany".
    // Unanswered the box takes its escape button (Anuluj), "cancel" keeps
    // the tab as well, "discard" closes it (a new empty tab takes its place).
    const auto r = vm::test::ui_records("window", drawing(),
                                        "select 1\n"
                                        "click 0,0\n"
                                        "click 0,-30\n"
                                        "key w +ctrl\n"
                                        "answer cancel\n"
                                        "key w +ctrl\n"
                                        "answer discard\n"
                                        "key w +ctrl\n");
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[2]["tool"], "grip");
    EXPECT_EQ(r[3]["undo"], json::parse(R"({"count":1,"index":1,"clean":false,"text":"Uchwyt"})"));
    EXPECT_EQ(titles(r[3]), std::vector<std::string>{"Nowy 1 *"});
    const json box = r[4]["dialogs"][0];
    EXPECT_EQ(box["kind"], "message");
    EXPECT_EQ(box["title"], "Niezapisane zmiany");
    EXPECT_EQ(box["text"], "Rysunek „Nowy 1” ma niezapisane zmiany. Zapisać je jako DXF?");
    EXPECT_EQ(box["buttons"], json::parse(R"(["Zapisz","Odrzuć","Anuluj"])"));  // Save, Discard, Cancel
    EXPECT_EQ(box["answer"], "Anuluj");
    EXPECT_EQ(box["escaped"], true);
    EXPECT_EQ(titles(r[4]), std::vector<std::string>{"Nowy 1 *"});
    EXPECT_FALSE(r[5].contains("dialogs"));  // queued, not yet asked
    EXPECT_EQ(r[6]["dialogs"][0]["answer"], "cancel");
    EXPECT_EQ(r[6]["dialogs"][0]["escaped"], false);
    EXPECT_EQ(titles(r[6]), std::vector<std::string>{"Nowy 1 *"});
    EXPECT_EQ(r[8]["dialogs"][0]["answer"], "discard");
    EXPECT_EQ(titles(r[8]), std::vector<std::string>{"Nowy 2"});
    EXPECT_EQ(r[8]["undo"]["count"], 0);
    EXPECT_EQ(r[8]["signals"], json::parse(R"([["tabs","currentChanged",1],["tabs","currentChanged",0]])"));
}

TEST(WindowProbe, CommandLineEntriesGoThroughRoutingHistoryAndTheStore) {
    // Stored history from --set; `cmd` types and presses Enter ("\n" in
    // quotes is an Enter of its own); a window command answers one turn of
    // the event loop later, before the record.
    const auto r = vm::test::ui_records("window", "none",
                                        "cmd xyzzy\n"
                                        "cmd \"ab\\ncd\"\n"
                                        "setting cmd_history\n"
                                        "ui key cmd Up\n"
                                        "dump cmd\n"
                                        "run app:save\n"
                                        "ui set cmd \" x\\\"y \"\n"
                                        "dump cmd\n",
                                        "--set 'cmd_history=[\"stare\"]'");
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[1]["prompt"].get<std::string>().rfind("Nieznane polecenie „xyzzy”.", 0), 0u) << r[1]["prompt"];
    EXPECT_EQ(r[2]["prompt"].get<std::string>().rfind("Nieznane polecenie „cd”.", 0), 0u) << r[2]["prompt"];
    EXPECT_EQ(r[3]["setting"], json::parse(R"({"cmd_history":["stare","xyzzy","ab","cd"]})"));
    const json cmd = r[5]["dump"]["controls"][0];
    EXPECT_EQ(cmd["kind"], "edit");
    EXPECT_EQ(cmd["name"], "cmd");
    EXPECT_EQ(cmd["text"], "cd");
    EXPECT_EQ(cmd["placeholder"], "Polecenie lub wartość…  (L, PL, M, CO, W, DI…  ↑↓ historia)");
    EXPECT_EQ(r[5]["dump"]["size"], json::parse("[300,28]"));
    // A new drawing saves through Save As: its dialog is open.
    EXPECT_EQ(r[6]["dialogs"], json::parse(R"([{"kind":"dialog","title":"Zapisz jako"}])"));
    // Quoted blanks and an escaped quote are typed as written.
    EXPECT_EQ(r[8]["dump"]["controls"][0]["text"], " x\"y ");
}

TEST(WindowProbe, DataFolderKeepsWhatTheFirstRunStored) {
    vm::test::TempFolder tmp;
    const std::string data = "--data " + (tmp.path() / "run").string();
    vm::test::ui_records("window", "none", "cmd zapamiętane\n", data);
    const auto r = vm::test::ui_records("window", "none", "setting cmd_history\n", data);
    // The store keeps a list of one text as that text.
    EXPECT_EQ(r[1]["setting"], json::parse(R"({"cmd_history":"zapamiętane"})"));
    // Without --data every run starts from an empty store.
    const auto fresh = vm::test::ui_records("window", "none", "setting cmd_history\n");
    EXPECT_EQ(fresh[1]["setting"], json::parse(R"({"cmd_history":null})"));
}

TEST(WindowProbe, TabRowSelectorsFollowTheirOrderAndAMenuStaysOpenForTheNextStep) {
    const auto r = vm::test::ui_records("window", "none",
                                        // The "+" button by its tooltip.
                                        "ui click \"tabs/Nowy rysunek (Ctrl+N)\"\n"
                                        // Both tabs share a tooltip: [1] picks the first.
                                        "ui click \"tabs/Nowy rysunek — jeszcze nie zapisany[1]\"\n"
                                        "ui choose tabs \"Nowy 2\"\n"
                                        "ui click tabs/#btn_new_tab\n"
                                        "dump tabs\n"
                                        // The tab's context menu runs its own loop; the script goes on in it.
                                        "ui click \"tabs/Nowy 1\" right\n"
                                        "dump menu\n"
                                        "ui choose menu \"Zamknij pozostałe\"\n"
                                        "action a_new\n"
                                        "dump actions\n");
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(titles(r[1]), (std::vector<std::string>{"Nowy 1", "Nowy 2"}));
    EXPECT_EQ(active(r[2]), "Nowy 1");
    EXPECT_EQ(active(r[3]), "Nowy 2");
    EXPECT_EQ(titles(r[4]), (std::vector<std::string>{"Nowy 1", "Nowy 2", "Nowy 3"}));
    const json tabs = r[5]["dump"]["controls"];
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0]["kind"], "tab");
    EXPECT_EQ(tabs[0]["items"].size(), 3u);
    EXPECT_EQ(tabs[0]["current"], "Nowy 3");
    EXPECT_EQ(tabs[1]["text"], "+");
    EXPECT_EQ(tabs[1]["tip"], "Nowy rysunek (Ctrl+N)");
    EXPECT_EQ(r[7]["dump"]["entries"][2]["text"], "Zamknij pozostałe");
    EXPECT_EQ(titles(r[8]), std::vector<std::string>{"Nowy 1"});
    EXPECT_EQ(titles(r[9]), (std::vector<std::string>{"Nowy 1", "Nowy 4"}));
    std::map<std::string, json> by_name;
    for (const json& a : r[10]["dump"]) by_name[a["name"]] = a;
    for (const char* name : {"a_new", "a_close_tab", "a_next_tab", "a_prev_tab", "a_quit", "a_history", "a_help", "a_drive",
                             "a_panel", "a_panel_cfg"})
        EXPECT_TRUE(by_name.count(name)) << name;
    EXPECT_EQ(by_name["a_close_tab"]["shortcut"], "Ctrl+W");
}

TEST(WindowProbe, CanvasStepsActOnTheActiveTabAndTheWindowIsDrawnWhole) {
    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "window_probe_two.png";
    fs::create_directories(png.parent_path());
    const auto r = vm::test::ui_records("window", drawing(),
                                        "size 800 500\n"
                                        "where 50,50\n"
                                        "doc\n"
                                        "dump window\n"
                                        "settle\n"
                                        "png " +
                                            png.string() + "\n",
                                        "--size 1000x700");
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[3]["doc"]["entities"].size(), 2u);
    const json& controls = r[4]["dump"]["controls"];
    // The tab row, the canvas and the command bar after the side panel's
    // controls (the dock comes first in layout order).
    std::vector<std::string> kinds;
    json canvas;
    for (const json& c : controls) {
        kinds.push_back(c["kind"]);
        if (c["kind"] == "canvas") canvas = c;
    }
    // The tab row, the options bar (icon, title, hint), the canvas, the
    // prompt line and the command line, then the status bar.
    const std::vector<std::string> window_kinds{"tab",    "button", "label", "label", "label",
                                                "canvas", "label",  "edit",  "label", "toggle"};
    EXPECT_NE(std::search(kinds.begin(), kinds.end(), window_kinds.begin(), window_kinds.end()), kinds.end());
    EXPECT_EQ(canvas["geom"][2], 800);
    EXPECT_EQ(canvas["geom"][3], 500);
    // The circle's centre is inside the canvas.
    const double x = r[2]["where"]["screen"][0], y = r[2]["where"]["screen"][1];
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 800);
    EXPECT_GT(y, 0);
    EXPECT_LT(y, 500);
    const auto [w, h] = png_size(png);
    EXPECT_EQ(w, r[4]["dump"]["size"][0].get<int>());
    EXPECT_EQ(h, r[4]["dump"]["size"][1].get<int>());
}

TEST(WindowProbe, AMissingPlaceOrSelectorEndsTheRunNamingItsLine) {
    // Earlier steps are recorded; the run stops at the line with exit 2.
    const auto place = vm::test::ui_probe("window", "none", "cmd a\n\n# uwaga\nui click nieznane/Kalkulator\ncmd b\n");
    EXPECT_EQ(place.code, 2);
    EXPECT_EQ(place.records.size(), 2u);
    EXPECT_NE(place.err.find("script line 4: no place \"nieznane\""), std::string::npos) << place.err;
    // A place the window has only in another mode (the unpinned panel's overlay).
    const auto absent = vm::test::ui_probe("window", "none", "ui click overlay/Kalkulator\n");
    EXPECT_EQ(absent.code, 2);
    EXPECT_NE(absent.err.find("script line 1: the place \"overlay\" is not there now"), std::string::npos)
        << absent.err;
    const auto sel = vm::test::ui_probe("window", "none", "ui click tabs/Zamknij\n");
    EXPECT_EQ(sel.code, 2);
    EXPECT_NE(sel.err.find("script line 1: nothing matches \"Zamknij\" in tabs"), std::string::npos) << sel.err;
    const auto action = vm::test::ui_probe("window", "none", "action a_nosuch\n");
    EXPECT_EQ(action.code, 2);
    EXPECT_NE(action.err.find("script line 1"), std::string::npos) << action.err;
}

TEST(WindowProbe, AnErrorThrownWhileAStepPlaysIsInItsRecordAndTheScriptGoesOn) {
    // The program's fault switches throw inside the window's handling of an
    // event (the first command-line entry, the drawing's first paint). The
    // driver used to end with SIGABRT there; now the step's record names the
    // error, the window recovers as the program does, and the next step plays.
    struct Case {
        const char* fault;
        const char* script;
        std::size_t step;  // the record with the error
        const char* message;
    };
    const Case cases[] = {
        {"command", "cmd L\ncmd L\n", 1, "błąd polecenia na życzenie testu (VM_TEST_FAULT=command)"},
        {"paint", "settle\ncmd L\n", 0, "błąd malowania rysunku na życzenie testu (VM_TEST_FAULT=paint)"},
    };
    // The errors unwind through Qt's event and signal delivery, which is not
    // made for exceptions: it leaves its weak-pointer record of the
    // receiver behind (16 bytes). That is the price of the path the switch
    // provokes, not a leak of ours, so leaks are not looked for in this run.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string no_leaks = std::string(" ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0";
    for (const Case& c : cases) {
        const auto r =
            vm::test::ui_probe("window", "none", c.script, "", std::string("VM_TEST_FAULT=") + c.fault + no_leaks);
        ASSERT_EQ(r.code, 0) << c.fault << "\n" << r.err;
        ASSERT_EQ(r.records.size(), 3u) << c.fault << "\n" << r.err;
        for (std::size_t i = 0; i < r.records.size(); ++i) {
            const json& rec = r.records[i];
            if (i != c.step) {
                EXPECT_FALSE(rec.contains("errors")) << c.fault << ": " << rec.dump();
                continue;
            }
            EXPECT_EQ(rec["errors"],
                      json::parse(R"([{"type":"std::runtime_error","message":")" + std::string(c.message) + "\"}]"))
                << c.fault;
            EXPECT_EQ(rec["prompt"], "Wystąpił błąd — polecenie przerwane, rysunek bez zmian. Zapisz rysunek (Ctrl+S).")
                << c.fault;
        }
        EXPECT_EQ(r.records[2]["tool"], "draw:line") << c.fault;
    }
}

TEST(WindowProbe, ALineThatDoesNotParseIsAUsageErrorBeforeAnythingRuns) {
    struct Case {
        const char* script;
        const char* says;
    };
    const Case cases[] = {
        {"cmd a\nfrobnicate 1\n", "script line 2: unknown step: frobnicate"},
        {"cmd a\n\nui click \"tabs/Nowy 1\n", "script line 3: a quote is left open"},
        {"ui click \"a\\t\"\n", "script line 1: unknown escape"},
        {"ui press tabs/+\n", "script line 1: unknown ui action: press"},
        {"ui check tabs/+ maybe\n", "script line 1: ui check needs on or off"},
        {"key Hyper\n", "script line 1: unknown key: Hyper"},
        {"wait -5\n", "script line 1: bad milliseconds"},
        {"click 1\n", "script line 1: not a point: 1"},
        {"reopen\n", "script line 1: unknown step: reopen"},
    };
    for (const Case& c : cases) {
        const auto r = vm::test::ui_probe("window", "none", c.script);
        EXPECT_EQ(r.code, 1) << c.script;
        EXPECT_TRUE(r.records.empty()) << c.script;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.script << "\n" << r.err;
    }
}

// The same driver on a real display (Xvfb, the xcb platform): the window is
// shown on the screen while the script waits, with its canvas and tab row.
TEST(WindowProbeOnADisplay, ShowsTheRealWindowWhileTheScriptRuns) {
    VM_REQUIRE_XVFB();
    vm::test::TempFolder tmp;
    vm::test::VirtualDisplay screen;
    std::string error;
    ASSERT_TRUE(screen.start(tmp.path(), &error)) << error;
    const fs::path script = tmp.path() / "script.txt";
    // The window stays up until the test has its picture.
    const fs::path seen = tmp.path() / "widziane";
    std::ofstream(script) << "ui click tabs/+\nhold " << seen.string() << "\n";
    vm::test::Process probe({vm::test::probe(), "window", drawing(), script.string(), "--size", "1200x800"},
                            vm::test::display_env(screen, tmp.path()), tmp.path() / "out.txt", tmp.path() / "err.txt");
    // The canvas's dark background (#121212) over most of the drawing area
    // (the window less its side panel) once it is painted.
    int dark = 0;
    const QImage shot = vm::test::poll_screen(
        screen, [&] { return probe.running(); },
        [&] { return vm::test::read_text(tmp.path() / "out.txt").find("\"step\":1") != std::string::npos; },
        [&](const vm::test::Xwd& img) {
            dark = 0;
            for (const std::uint32_t p : img.pixels) dark += p == 0x121212;
            return dark > 300000;
        });
    vm::test::write_file(seen, "");
    EXPECT_EQ(probe.wait_for(std::chrono::seconds(60)), std::optional<int>(0));
    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "window_probe_xvfb.png";
    fs::create_directories(png.parent_path());
    shot.save(QString::fromStdString(png.string()));
    EXPECT_GT(dark, 300000) << png << "\n" << vm::test::read_text(tmp.path() / "err.txt");
    const std::string out = vm::test::read_text(tmp.path() / "out.txt");
    EXPECT_NE(out.find(R"({"title":"Nowy 2","active":true})"), std::string::npos) << out;
}

// --timing: each record's frames of the drawing and the event loop's first
// rest after them, in ms from the step's input (the opening's from the
// process's start); `settle`, which waits for the view's settled frame and
// the idle loop after it, gives no input and keeps the clock of the step
// before, so the frame a wheel step's view settles into shows in its record.
TEST(WindowProbe, TimingCountsTheFramesFromTheStepsInput) {
    const auto r = vm::test::ui_records("window", drawing(), "settle\nwheel 1\nsettle\nkey a\n", "--timing");
    ASSERT_EQ(r.size(), 5u);
    for (const json& rec : r) {
        ASSERT_TRUE(rec.contains("timing")) << rec.dump();
        const std::vector<double> frames = rec["timing"]["frames"];
        EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end())) << rec.dump();
    }
    EXPECT_EQ(r[0]["timing"]["from"], 0);
    EXPECT_EQ(r[1]["timing"]["from"], 0);
    std::vector<double> opening;
    for (int i : {0, 1})
        for (const json& f : r[i]["timing"]["frames"]) opening.push_back(f.get<double>());
    ASSERT_FALSE(opening.empty());
    EXPECT_GT(opening.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(opening.begin(), opening.end()));
    ASSERT_TRUE(r[1]["timing"]["idle"].is_number()) << r[1].dump();
    EXPECT_GE(r[1]["timing"]["idle"].get<double>(), opening.back());

    const json& wheel = r[2]["timing"];
    EXPECT_EQ(wheel["from"], 2);
    ASSERT_FALSE(wheel["frames"].empty()) << wheel.dump();
    ASSERT_TRUE(wheel["idle"].is_number()) << wheel.dump();
    EXPECT_GE(wheel["idle"].get<double>(), wheel["frames"].back().get<double>());
    const json& settled = r[3]["timing"];
    EXPECT_EQ(settled["from"], 2);
    ASSERT_FALSE(settled["frames"].empty()) << settled.dump();
    // On the wheel's clock (not started again by the settle), after its
    // frames; the loop idles after the settled frame.
    EXPECT_GE(settled["frames"].front().get<double>(), wheel["frames"].back().get<double>());
    ASSERT_TRUE(settled["idle"].is_number()) << settled.dump();
    EXPECT_GE(settled["idle"].get<double>(), settled["frames"].back().get<double>());
    EXPECT_EQ(r[4]["timing"]["from"], 4);

    // Without --timing the records have no timing.
    const auto plain = vm::test::ui_records("window", drawing(), "wait 0\n");
    for (const json& rec : plain) EXPECT_FALSE(rec.contains("timing"));
}
